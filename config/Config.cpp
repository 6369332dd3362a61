/*
 * Loads the settings record and the current key into SettingsState and writes the record back to
 * the registry. LoadConfig reads the record first and then looks up the key it names, passing
 * along a ConfigLoadResult that configLoadProblemText can turn into a message. Two flags in the
 * state link loading to saving: unreadableAtStart marks defaults that stand in for a record out of
 * reach, and userWantsSave allows them to replace it on exit.
 */
#include "config/Config.h"

#include "keystore/KeysFile.h"
#include "platform/registry/Registry.h"
#include "platform/secure/SecureObject.h"
#include "platform/secure/SecureZero.h"

namespace velk {
namespace {

// Failures of the database itself, as opposed to a missing key or a bad value.
bool isDatabaseFailure(reg::LONG rc)
{
    using namespace reg;
    return rc == ERROR_BUSY || rc == ERROR_WRITE_PROTECT || rc == ERROR_BADDB
           || rc == ERROR_CANTOPEN || rc == ERROR_CANTWRITE;
}

// The stored record is out of reach, not absent: keep it from being overwritten by
// the defaults this run starts with.
ConfigLoadResult unreadableDatabase(SettingsState& state, reg::LONG rc)
{
    state.Config = defaultConfigRecord();
    state.unreadableAtStart = true;
    ConfigLoadResult result;
    result.outcome = ConfigLoadOutcome::Unreadable;
    result.registryError = rc;
    return result;
}

} // namespace

ConfigLoadResult ReadConfigRecord(SettingsState& state)
{
    using namespace reg;
    ConfigRecord& record = state.Config;
    state.unreadableAtStart = false;
    state.userWantsSave = false;
    state.CurrentKeyValid = false;
    HKEY key = nullptr;
    if (const LONG open = RegOpenKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key);
        open != ERROR_SUCCESS) {
        if (isDatabaseFailure(open))
            return unreadableDatabase(state, open);
        // Any other failure to open, such as a missing key, counts as a first start; the default
        // result says so and gives no message.
        record = defaultConfigRecord();
        return {};
    }
    DWORD size = sizeof record;
    const LONG read = RegQueryValueEx(key, configrecord::kValueName, nullptr, &record, &size);
    RegCloseKey(key);
    if (isDatabaseFailure(read))
        return unreadableDatabase(state, read);
    // size went in as the capacity of the buffer and comes back as the stored length. A shorter
    // value, say 500 of the 532 bytes, is refused whole, and the defaults replace whatever was
    // already copied into the record.
    if (read != ERROR_SUCCESS || size != sizeof record) {
        record = defaultConfigRecord();
        ConfigLoadResult result;
        result.outcome = ConfigLoadOutcome::Corrupted;
        return result;
    }
    // Stored text fields may lack their terminating zero; never read past them.
    record.DefaultKeysPath[sizeof record.DefaultKeysPath - 1] = 0;
    record.CurrentKeysPath[sizeof record.CurrentKeysPath - 1] = 0;
    ConfigLoadResult result;
    result.outcome = ConfigLoadOutcome::Loaded;
    // A lookup needs both parts: identifier 0 means no key chosen, and without a path there is no
    // file to search.
    result.namesKey = record.CurrentKeyId != 0 && record.CurrentKeysPath[0] != 0;
    result.keysPath = record.CurrentKeysPath;
    return result;
}

void FindCurrentKey(SettingsState& state, ConfigLoadResult& result)
{
    if (!result.namesKey)
        return;
    const SecureObject<KeyRecord> found;
    result.keyLookup = FindKeyInFile(result.keysPath, state.Config.CurrentKeyId, *found);
    if (*result.keyLookup == KeysFileOutcome::Found) {
        // Copied only on Found, so after LoadConfig a failed lookup leaves CurrentKeyValid false,
        // as ReadConfigRecord set it.
        state.CurrentKey = *found;
        state.CurrentKeyValid = true;
    }
}

ConfigLoadResult LoadConfig(SettingsState& state)
{
    ConfigLoadResult result = ReadConfigRecord(state);
    FindCurrentKey(state, result);
    return result;
}

std::string configLoadProblemText(const ConfigLoadResult& result)
{
    switch (result.outcome) {
    case ConfigLoadOutcome::Unreadable:
        return "ERROR: Unable to read configuration from " + reg::registryDatabasePath() + ": "
               + reg::registryErrorText(result.registryError)
               + ".\nDefault settings are used for now; the stored settings are left as "
                 "they are unless you save options or choose a key.";
    case ConfigLoadOutcome::Corrupted:
        return "ERROR: Configuration file corrupted. Please re-save options from the OPTION MENU.";
    case ConfigLoadOutcome::Loaded:
        return result.keyLookup ? keysFileCorruptionText(*result.keyLookup, result.keysPath)
                                : std::string();
    case ConfigLoadOutcome::FirstStart:
        break;
    }
    return {};
}

void useChosenKey(SettingsState& state, const KeyRecord& key, const std::string& keysPath)
{
    state.CurrentKey = key;
    state.Config.CurrentKeyId = key.KeyId;
    setFieldText(state.Config.CurrentKeysPath, sizeof state.Config.CurrentKeysPath, keysPath);
    state.Config.CurrentAlgorithm = static_cast<std::int32_t>(key.Algorithm);
    state.CurrentKeyValid = true;
    state.userWantsSave = true;
}

bool WriteConfigRecord(const ConfigRecord& record)
{
    using namespace reg;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key);
    if (rc == ERROR_SUCCESS) {
        // A write that fails (busy or read-only database, full disk) counts like a key
        // that cannot be opened: the user must not believe the settings are kept.
        rc = RegSetValueEx(key, configrecord::kValueName, REG_BINARY, &record, sizeof record);
        RegCloseKey(key);
    }
    return rc == ERROR_SUCCESS;
}

bool SaveConfig(SettingsState& state)
{
    // Set before the write, so that after a failed save SaveConfigOnExit tries again instead of
    // sparing the unread record.
    state.userWantsSave = true;
    if (!WriteConfigRecord(state.Config))
        return false;
    // The stored record now matches the one in memory, so the exit no longer has anything to
    // protect.
    state.unreadableAtStart = false;
    return true;
}

bool SaveConfigOnExit(SettingsState& state)
{
    // Only an unread record the user has not chosen to replace is spared, and that counts as
    // success. With either flag the other way the record is written, even if nothing changed.
    if (state.unreadableAtStart && !state.userWantsSave)
        return true;
    return SaveConfig(state);
}

void ClearCurrentKey(SettingsState& state)
{
    // The key is overwritten, not just marked invalid, so its bytes do not stay behind in the
    // state.
    secureZeroObject(state.CurrentKey);
    state.CurrentKeyValid = false;
}

} // namespace velk
