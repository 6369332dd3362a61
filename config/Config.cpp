#include "config/Config.h"

#include "keystore/KeysFile.h"
#include "platform/registry/Registry.h"
#include "platform/secure/SecureObject.h"
#include "platform/secure/SecurePages.h"
#include "platform/secure/SecureZero.h"

#include <cstring>

namespace velk {

ConfigRecord Config = defaultConfigRecord();
// Never released: the record outlives every static object that might still use it,
// and the wiper below clears it at exit.
KeyRecord& CurrentKey = *new (allocateSecure(sizeof(KeyRecord))) KeyRecord{};
bool CurrentKeyValid = false;

namespace {

// Wipes the key material when the process ends, whatever way it ends normally.
struct CurrentKeyWiper {
    ~CurrentKeyWiper() { secureZeroObject(CurrentKey); }
} g_wiper;

bool g_unreadableAtStart = false;
bool g_userWantsSave = false;

// Failures of the database itself, as opposed to a missing key or a bad value.
bool isDatabaseFailure(reg::LONG rc)
{
    using namespace reg;
    return rc == ERROR_BUSY || rc == ERROR_WRITE_PROTECT || rc == ERROR_BADDB
           || rc == ERROR_CANTOPEN || rc == ERROR_CANTWRITE;
}

// The stored record is out of reach, not absent: keep it from being overwritten by
// the defaults this run starts with.
ConfigLoadResult unreadableDatabase(ConfigRecord& record, reg::LONG rc)
{
    record = defaultConfigRecord();
    g_unreadableAtStart = true;
    ConfigLoadResult result;
    result.outcome = ConfigLoadOutcome::Unreadable;
    result.registryError = rc;
    return result;
}

} // namespace

bool configUnreadableAtStart()
{
    return g_unreadableAtStart;
}

void noteKeyChosen()
{
    g_userWantsSave = true;
}

ConfigLoadResult ReadConfigRecord(ConfigRecord& record)
{
    using namespace reg;
    g_unreadableAtStart = false;
    g_userWantsSave = false;
    CurrentKeyValid = false;
    HKEY key = nullptr;
    if (const LONG open = RegOpenKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key);
        open != ERROR_SUCCESS) {
        if (isDatabaseFailure(open))
            return unreadableDatabase(record, open);
        record = defaultConfigRecord();
        return {};
    }
    DWORD size = sizeof record;
    const LONG read = RegQueryValueEx(key, configrecord::kValueName, nullptr, &record, &size);
    RegCloseKey(key);
    if (isDatabaseFailure(read))
        return unreadableDatabase(record, read);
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
    result.namesKey = record.CurrentKeyId != 0 && record.CurrentKeysPath[0] != 0;
    result.keysPath = record.CurrentKeysPath;
    return result;
}

void FindCurrentKey(std::uint32_t id, ConfigLoadResult& result)
{
    if (!result.namesKey)
        return;
    const SecureObject<KeyRecord> found;
    result.keyLookup = FindKeyInFile(result.keysPath, id, *found);
    if (*result.keyLookup == KeysFileOutcome::Found) {
        CurrentKey = *found;
        CurrentKeyValid = true;
    }
}

ConfigLoadResult LoadConfig(ConfigRecord& record)
{
    ConfigLoadResult result = ReadConfigRecord(record);
    FindCurrentKey(record.CurrentKeyId, result);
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

void useChosenKey(const KeyRecord& key, const std::string& keysPath)
{
    CurrentKey = key;
    Config.CurrentKeyId = key.KeyId;
    setFieldText(Config.CurrentKeysPath, sizeof Config.CurrentKeysPath, keysPath);
    Config.CurrentAlgorithm = static_cast<std::int32_t>(key.Algorithm);
    CurrentKeyValid = true;
    noteKeyChosen();
}

bool SaveConfig(const ConfigRecord& record)
{
    using namespace reg;
    g_userWantsSave = true;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key);
    if (rc == ERROR_SUCCESS) {
        // A write that fails (busy or read-only database, full disk) counts like a key
        // that cannot be opened: the user must not believe the settings are kept.
        rc = RegSetValueEx(key, configrecord::kValueName, REG_BINARY, &record, sizeof record);
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS)
        return false;
    g_unreadableAtStart = false;
    return true;
}

bool SaveConfigOnExit(const ConfigRecord& record)
{
    if (g_unreadableAtStart && !g_userWantsSave)
        return true;
    return SaveConfig(record);
}

void ClearCurrentKey()
{
    secureZeroObject(CurrentKey);
    CurrentKeyValid = false;
}

} // namespace velk
