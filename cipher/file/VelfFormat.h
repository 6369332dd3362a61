#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::velf {

/// Layout of an encrypted (".velf") file, offsets from the start of the file:
///   0  4  Magic "VELK"
///   4  1  LastBlockPartial: 1 when the last block carries a padded final piece
///   5  1  FillerLength N (0-255 accepted on reading)
///   6  N  Filler, ignored by every reader of the format
///   6+N   8-byte blocks, each encrypted on its own (ECB)
/// No key, algorithm or size is stored.
///
/// The filler of every file VELK writes carries a check value, at offsets from
/// the start of the filler (other writers fill it at random, and a reader that
/// skips the filler reads the file unchanged). Version 2, written from now on:
///   0  8  CheckMarker "VELK\xC4\x8E\x1F\x9B"
///   8  1  CheckVersion 2
///   9 16  CheckSalt, random
///  25 16  KeyCheck
///  41 16  CheckTag
///  57     random bytes up to N
/// KeyCheck and the tag's one-time key come from HKDF-SHA-256 (RFC 5869) with IKM
/// the key bytes the cipher uses (8 for DES, 24 for Triple DES), salt CheckSalt
/// and info "VELK check value 2 key check" (16 bytes) or "VELK check value 2
/// Poly1305 key" (32 bytes), each followed by one byte, 0 for DES and 1 for
/// Triple DES. KeyCheck answers "is this the key" before any block is deciphered.
/// CheckTag = Poly1305(one-time key, CipherBlocks || the file's first 6 + N bytes
/// without the 16 tag bytes).
///
/// Version 1, still read:
///   0  8  CheckMarker
///   8  1  CheckVersion 1
///   9 16  CheckSalt
///  25 32  CheckTag = HMAC-SHA-256(MacKey, the same message without its 32 tag
///         bytes), MacKey 32 bytes from HKDF-SHA-256 as above with info
///         "VELK check value 1" and the algorithm byte.
///  57     random bytes up to N
///
/// The message runs over every byte of the file but the tag, so any changed,
/// added or removed byte, or another key, gives another tag. The cipher blocks
/// come first so that a writer can hash them as it makes them and the header
/// last, once LastBlockPartial is known. A filler that does not start with the
/// marker (another writer's) carries no check value; but 8 bytes at offset 6
/// that come within two bytes of the marker, whatever N says, are taken as a
/// damaged check value, so that one damaged byte cannot pass a file of ours off
/// as one without.
inline constexpr std::uint8_t kMagic[4] = {'V', 'E', 'L', 'K'};
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kLastBlockPartialOffset = 4;
inline constexpr std::size_t kFillerLengthOffset = 5;
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kFillerOffset = kHeaderSize;

/// Size of one cipher block.
inline constexpr std::size_t kBlockSize = 8;
/// Position of ValidCount in a padded final plain block; it holds the number of
/// file bytes (1-7) at the start of that block.
inline constexpr std::size_t kValidCountOffset = 7;

/// Filler lengths: 0-255 on reading; the writer draws N uniformly from
/// kCheckedFillerMinimum to kFillerWrittenMaximum (the room the check value needs
/// up to the most the format's own writer ever wrote).
inline constexpr std::size_t kFillerMaximum = 255;
inline constexpr std::size_t kFillerWrittenMaximum = 254;

/// The check value inside the filler, offsets from the filler's start.
inline constexpr std::uint8_t kCheckMarker[8] = {'V', 'E', 'L', 'K', 0xC4, 0x8E, 0x1F, 0x9B};
inline constexpr std::size_t kCheckVersionOffset = 8;
inline constexpr std::size_t kCheckSaltOffset = 9;
inline constexpr std::size_t kCheckSaltSize = 16;
/// Both versions need this much filler.
inline constexpr std::size_t kCheckedFillerMinimum = 57;

/// Version 2: key-check value and Poly1305 tag.
inline constexpr std::uint8_t kCheckVersion = 2;
inline constexpr std::size_t kKeyCheckOffset = 25;
inline constexpr std::size_t kKeyCheckSize = 16;
inline constexpr std::size_t kCheckTagOffset = 41;
inline constexpr std::size_t kCheckTagSize = 16;
inline constexpr std::size_t kPoly1305KeySize = 32;
/// HKDF infos, each followed by the algorithm byte (0 DES, 1 Triple DES).
inline constexpr char kKeyCheckInfo[] = "VELK check value 2 key check";
inline constexpr char kPoly1305KeyInfo[] = "VELK check value 2 Poly1305 key";

/// Version 1: HMAC-SHA-256 tag.
inline constexpr std::uint8_t kCheckVersionHmac = 1;
inline constexpr std::size_t kHmacTagOffset = 25;
inline constexpr std::size_t kHmacTagSize = 32;
inline constexpr std::size_t kHmacKeySize = 32;
inline constexpr char kHmacKeyInfo[] = "VELK check value 1";

static_assert(kCheckTagOffset + kCheckTagSize == kCheckedFillerMinimum);
static_assert(kHmacTagOffset + kHmacTagSize == kCheckedFillerMinimum);

/// Extension appended on encryption; decryption removes this many characters.
inline constexpr const char* kExtension = ".velf";
inline constexpr std::size_t kExtensionLength = 5;

} // namespace velk::velf
