#pragma once

#include <cstddef>
#include <cstdint>
#include <bit>
#include <string>

namespace velk {

/// One key, the same 320-byte little-endian image in memory and in a keys file.
#pragma pack(push, 1)
struct KeyRecord {
    std::uint32_t KeyId;          ///< 0 = no key
    char CreationDate[25];        ///< "%a %d %m %Y %H:%M", zero-terminated unless full
    char Comment[259];            ///< zero-terminated unless full
    std::uint32_t Algorithm;      ///< 0 = DES, anything else Triple DES
    std::uint8_t KeyBytes[24];    ///< DES: 0-7; Triple DES: K1 0-7, K2 8-15, K3 16-23
    std::uint8_t Link[4];         ///< carries nothing in the file
};
#pragma pack(pop)

namespace keyrecord {
inline constexpr std::size_t kSize = 320;
inline constexpr std::size_t kKeyIdOffset = 0;
inline constexpr std::size_t kCreationDateOffset = 4;
inline constexpr std::size_t kCreationDateSize = 25;
inline constexpr std::size_t kCommentOffset = 29;
inline constexpr std::size_t kCommentSize = 259;
inline constexpr std::size_t kAlgorithmOffset = 288;
inline constexpr std::size_t kKeyBytesOffset = 292;
inline constexpr std::size_t kKeyBytesSize = 24;
inline constexpr std::size_t kLinkOffset = 316;
} // namespace keyrecord

static_assert(sizeof(KeyRecord) == keyrecord::kSize);
static_assert(offsetof(KeyRecord, KeyId) == keyrecord::kKeyIdOffset);
static_assert(offsetof(KeyRecord, CreationDate) == keyrecord::kCreationDateOffset);
static_assert(offsetof(KeyRecord, Comment) == keyrecord::kCommentOffset);
static_assert(offsetof(KeyRecord, Algorithm) == keyrecord::kAlgorithmOffset);
static_assert(offsetof(KeyRecord, KeyBytes) == keyrecord::kKeyBytesOffset);
static_assert(offsetof(KeyRecord, Link) == keyrecord::kLinkOffset);
static_assert(std::endian::native == std::endian::little,
              "records are stored as raw little-endian images");

/// The text of a fixed text field: up to its first zero byte, or the whole field.
std::string fieldText(const char* field, std::size_t size);

/// Copies text into a fixed field, zero-filling the rest. Text that does not fit
/// with its terminating zero is cut at a UTF-8 character boundary.
void setFieldText(char* field, std::size_t size, const std::string& text);

/// The identifier as shown everywhere: "%#04x" (1 -> "0x01", 256 -> "0x100").
std::string formatKeyId(std::uint32_t id);

/// "DES" for algorithm 0, "3DES" for any other value.
const char* algorithmName(std::uint32_t algorithm);

} // namespace velk
