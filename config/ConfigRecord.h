#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

/// All persistent settings: the 532-byte little-endian image stored as the
/// registry value "Config" under HKEY_CURRENT_USER\SOFTWARE\VELK\1.0.
#pragma pack(push, 1)
struct ConfigRecord {
    std::uint32_t KeyIdCounter;    ///< highest key identifier handed out
    std::int32_t DefaultAlgorithm; ///< preselected for new keys: 0 DES, 1 3DES
    char DefaultKeysPath[256];     ///< keys file the keys window opens first
    std::uint32_t FilesEncrypted;  ///< statistic of the main window's Encrypt
    std::uint32_t CurrentKeyId;    ///< 0 = no key chosen
    std::int32_t CurrentAlgorithm; ///< 0 DES, anything else 3DES
    char CurrentKeysPath[256];     ///< keys file of the current key
};
#pragma pack(pop)

namespace configrecord {
inline constexpr std::size_t kSize = 532;
inline constexpr std::size_t kPathFieldSize = 256;
/// Longest path a record field holds (bytes, without the terminating zero).
inline constexpr std::size_t kMaxPathBytes = kPathFieldSize - 1;
inline constexpr const char* kRegistryKey = "SOFTWARE\\VELK\\1.0";
inline constexpr const char* kValueName = "Config";
inline constexpr const char* kDefaultKeysPath = "~/keys.velk";
} // namespace configrecord

static_assert(sizeof(ConfigRecord) == configrecord::kSize);
static_assert(offsetof(ConfigRecord, KeyIdCounter) == 0);
static_assert(offsetof(ConfigRecord, DefaultAlgorithm) == 4);
static_assert(offsetof(ConfigRecord, DefaultKeysPath) == 8);
static_assert(offsetof(ConfigRecord, FilesEncrypted) == 264);
static_assert(offsetof(ConfigRecord, CurrentKeyId) == 268);
static_assert(offsetof(ConfigRecord, CurrentAlgorithm) == 272);
static_assert(offsetof(ConfigRecord, CurrentKeysPath) == 276);
static_assert(std::endian::native == std::endian::little);

/// The record used whenever no valid stored one exists.
ConfigRecord defaultConfigRecord();

/// Whether a path fits a 256-byte path field with its terminating zero.
bool fitsPathField(const std::string& path);

/// The message shown where a longer path is offered.
std::string pathTooLongText(const std::string& path);

} // namespace velk
