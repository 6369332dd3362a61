#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::velf {

/// Layout of an encrypted (".velf") file, offsets from the start of the file:
///   0  4  Magic "VELK"
///   4  1  LastBlockPartial: 1 when the last block carries a padded final piece
///   5  1  FillerLength N (0-255 accepted on reading)
///   6  N  Filler, pseudo-random, ignored on reading
///   6+N   8-byte blocks, each encrypted on its own (ECB)
/// No key, algorithm, size or checksum is stored.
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

/// Filler length written: 5 + 250 × r ÷ 32768 for a generator value r of 0-32767.
inline constexpr unsigned kFillerMinimum = 5;
inline constexpr unsigned kFillerSpread = 250;
inline constexpr std::size_t kFillerMaximum = 255;

/// Extension appended on encryption; decryption removes this many characters.
inline constexpr const char* kExtension = ".velf";
inline constexpr std::size_t kExtensionLength = 5;
/// Prefix of a view copy's name in the private temporary folder.
inline constexpr const char* kViewCopyPrefix = "$$";

} // namespace velk::velf
