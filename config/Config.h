#pragma once

#include "config/SettingsState.h"
#include "keystore/KeyRecord.h"
#include "keystore/KeysFile.h"
#include "platform/registry/Registry.h"

#include <optional>
#include <string>

namespace velk {

/// What reading the stored settings found.
enum class ConfigLoadOutcome {
    Loaded,     ///< the stored record
    FirstStart, ///< nothing stored yet: the defaults, with nothing to say
    Unreadable, ///< the database is busy, unreadable or damaged: the defaults serve this run
    Corrupted,  ///< the stored value is not one whole record: the defaults
};

/// The outcome of LoadConfig with what its message needs.
struct ConfigLoadResult {
    ConfigLoadOutcome outcome = ConfigLoadOutcome::FirstStart;
    /// What the database answered, for Unreadable.
    reg::LONG registryError = reg::ERROR_SUCCESS;
    /// Whether the record read names a current key (an identifier and a keys file).
    bool namesKey = false;
    /// The lookup of that key, once FindCurrentKey has run: Found, or why not.
    std::optional<KeysFileOutcome> keyLookup;
    /// The keys file the record names, as stored.
    std::string keysPath;
};

/// Fills `state.Config` from the registry (or with the defaults) and clears
/// CurrentKeyValid; the key it names is not looked up yet. A settings database
/// that is busy, unreadable or damaged is not a first start: the defaults serve
/// this run and `state.unreadableAtStart` turns true.
ConfigLoadResult ReadConfigRecord(SettingsState& state);

/// Looks up the key `result` says the record names (Config.CurrentKeyId) in its
/// keys file: when found it goes into CurrentKey and CurrentKeyValid turns true.
/// Records the lookup's outcome in `result`. Does nothing when the record names
/// no key.
void FindCurrentKey(SettingsState& state, ConfigLoadResult& result);

/// ReadConfigRecord, then FindCurrentKey: the settings and the key in use as stored.
ConfigLoadResult LoadConfig(SettingsState& state);

/// The message a load problem gives (the database's, the damaged record's, or the
/// current key's keys-file corruption); "" when there is nothing to say.
std::string configLoadProblemText(const ConfigLoadResult& result);

/// Makes `key`, chosen from the keys file at `keysPath`, the key in use: CurrentKey,
/// CurrentKeyValid and the CurrentKey* fields of Config, in memory only; the
/// record is worth saving from now on. The path must fit its field (fitsPathField).
void useChosenKey(SettingsState& state, const KeyRecord& key, const std::string& keysPath);

/// The message of a record that could not be stored.
inline constexpr const char* kConfigSaveErrorText =
    "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
    "Maybe disk full or file used by another application.";

/// Writes `record` to the registry. Returns whether it was stored: a key that
/// cannot be created or opened, or a value that cannot be written, is a failure.
bool WriteConfigRecord(const ConfigRecord& record);

/// Writes `state.Config` back (WriteConfigRecord); the user wants it kept from
/// now on. Returns whether it was stored.
bool SaveConfig(SettingsState& state);

/// The save of a confirmed exit. While the stored record could not be read and the
/// user has neither saved options nor chosen a key, nothing is written: the
/// defaults in memory would replace the user's settings. Otherwise SaveConfig.
/// Returns false only when a write was tried and failed.
bool SaveConfigOnExit(SettingsState& state);

/// Wipes CurrentKey and clears CurrentKeyValid.
void ClearCurrentKey(SettingsState& state);

} // namespace velk
