#pragma once

#include "config/ConfigRecord.h"

#include <cstdint>
#include <string>

namespace velk {

/// What the keys window works from, taken from the settings by whoever opens it.
/// The window keeps its own copy: it raises `keyIdCounter` as it reads keys files
/// and makes new keys, and its caller takes the counter back afterwards.
struct KeysWindowSettings {
    /// The keys file read when the window shows.
    std::string defaultKeysPath;
    /// Preselected in the new-key step: 0 DES, anything else Triple DES.
    std::int32_t defaultAlgorithm = 1;
    /// The key in use (0 = none) and its keys file: its row is selected when that
    /// file is the one shown.
    std::uint32_t currentKeyId = 0;
    std::string currentKeysPath;
    /// The highest key identifier handed out.
    std::uint32_t keyIdCounter = 0;
};

/// The keys window's settings as the settings record holds them.
KeysWindowSettings keysWindowSettingsFrom(const ConfigRecord& record);

} // namespace velk
