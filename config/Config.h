#pragma once

#include "config/ConfigRecord.h"
#include "keystore/KeyRecord.h"
#include "keystore/KeysFile.h"
#include "platform/registry/Registry.h"

#include <optional>
#include <string>

namespace velk {

/// The process-wide settings record, loaded once at start.
extern ConfigRecord Config;

/// The key in use, held in memory only; a key is loaded when its KeyId is non-zero.
/// It lives in a locked page kept out of core dumps (platform/secure/SecurePages.h).
extern KeyRecord& CurrentKey;

/// Whether CurrentKey holds the key that Config.CurrentKeyId names.
extern bool CurrentKeyValid;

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

/// Fills `record` from the registry (or with the defaults) and clears CurrentKeyValid;
/// the key it names is not looked up yet. A settings database that is busy,
/// unreadable or damaged is not a first start: the defaults serve this run and
/// configUnreadableAtStart() turns true.
ConfigLoadResult ReadConfigRecord(ConfigRecord& record);

/// Looks up the key `result` says the record names (`id`) in its keys file: when
/// found it goes into CurrentKey and CurrentKeyValid turns true. Records the lookup's
/// outcome in `result`. Does nothing when the record names no key.
void FindCurrentKey(std::uint32_t id, ConfigLoadResult& result);

/// ReadConfigRecord, then FindCurrentKey: the settings and the key in use as stored.
ConfigLoadResult LoadConfig(ConfigRecord& record);

/// The message a load problem gives (the database's, the damaged record's, or the
/// current key's keys-file corruption); "" when there is nothing to say.
std::string configLoadProblemText(const ConfigLoadResult& result);

/// Whether LoadConfig met a settings database it could not read, so that the
/// record in memory holds the defaults instead of the user's stored settings.
bool configUnreadableAtStart();

/// Records that the user chose a key: from now on the record in memory is worth
/// writing back even when the stored one could not be read.
void noteKeyChosen();

/// Makes `key`, chosen from the keys file at `keysPath`, the key in use: CurrentKey,
/// CurrentKeyValid and the CurrentKey* fields of Config, in memory only. The path
/// must fit its field (fitsPathField).
void useChosenKey(const KeyRecord& key, const std::string& keysPath);

/// The message of a record that could not be stored.
inline constexpr const char* kConfigSaveErrorText =
    "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
    "Maybe disk full or file used by another application.";

/// Writes the record back. Returns whether it was stored: a key that cannot be
/// created or opened, or a value that cannot be written, is a failure.
bool SaveConfig(const ConfigRecord& record);

/// The save of a confirmed exit. While the stored record could not be read and the
/// user has neither saved options nor chosen a key, nothing is written: the
/// defaults in memory would replace the user's settings. Otherwise SaveConfig.
/// Returns false only when a write was tried and failed.
bool SaveConfigOnExit(const ConfigRecord& record);

/// Wipes CurrentKey and clears CurrentKeyValid.
void ClearCurrentKey();

} // namespace velk
