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
/// skips the filler reads the file unchanged):
///   0  8  CheckMarker "VELK\xC4\x8E\x1F\x9B"
///   8  1  CheckVersion 1
///   9 16  CheckSalt, random
///  25 32  CheckTag
///  57     random bytes up to N
/// CheckTag = HMAC-SHA-256(MacKey, CipherBlocks || the file's first 6 + N bytes
/// without the 32 tag bytes), MacKey = HKDF-SHA-256 (RFC 5869) with IKM the key
/// bytes the cipher uses (8 for DES, 24 for Triple DES), salt CheckSalt and info
/// "VELK check value 1" followed by one byte, 0 for DES and 1 for Triple DES;
/// 32 bytes long. The message runs over every byte of the file but the tag, so
/// any changed, added or removed byte, or another key, gives another tag. The
/// cipher blocks come first so that a writer can hash them as it makes them and
/// the header last, once LastBlockPartial is known. A filler that does not
/// start with the marker (another writer's) carries no check value; but 8 bytes
/// at offset 6 that come within two bytes of the marker, whatever N says, are
/// taken as a damaged check value, so that one damaged byte cannot pass a file
/// of ours off as one without.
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
inline constexpr std::uint8_t kCheckVersion = 1;
inline constexpr std::size_t kCheckSaltOffset = 9;
inline constexpr std::size_t kCheckSaltSize = 16;
inline constexpr std::size_t kCheckTagOffset = 25;
inline constexpr std::size_t kCheckTagSize = 32;
inline constexpr std::size_t kCheckedFillerMinimum = kCheckTagOffset + kCheckTagSize;
/// HKDF info of the MAC key, followed by the algorithm byte (0 DES, 1 Triple DES).
inline constexpr char kCheckKeyInfo[] = "VELK check value 1";

/// Extension appended on encryption; decryption removes this many characters.
inline constexpr const char* kExtension = ".velf";
inline constexpr std::size_t kExtensionLength = 5;

} // namespace velk::velf
