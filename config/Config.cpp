#include "config/Config.h"

#include "keys/KeysFile.h"
#include "platform/registry/Registry.h"
#include "platform/secure/SecureZero.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

namespace velk {

ConfigRecord Config = defaultConfigRecord();
KeyRecord CurrentKey{};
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

// The stored record is out of reach, not absent: say so, and keep it from being
// overwritten by the defaults this run starts with.
void reportUnreadableDatabase(ConfigRecord& record, reg::LONG rc, QWidget* owner)
{
    showMessage(owner,
                "ERROR: Unable to read configuration from " + reg::registryDatabasePath() + ": "
                    + reg::registryErrorText(rc)
                    + ".\nDefault settings are used for now; the stored settings are left as "
                      "they are unless you save options or choose a key.",
                kAppTitle, MB_ICONERROR);
    record = defaultConfigRecord();
    CurrentKeyValid = false;
    g_unreadableAtStart = true;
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

void LoadConfig(ConfigRecord& record, QWidget* owner)
{
    using namespace reg;
    g_unreadableAtStart = false;
    g_userWantsSave = false;
    HKEY key = nullptr;
    if (const LONG open = RegOpenKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key);
        open != ERROR_SUCCESS) {
        if (isDatabaseFailure(open))
            return reportUnreadableDatabase(record, open, owner);
        record = defaultConfigRecord();
        CurrentKeyValid = false;
        return;
    }
    DWORD size = sizeof record;
    const LONG read = RegQueryValueEx(key, configrecord::kValueName, nullptr, &record, &size);
    RegCloseKey(key);
    if (isDatabaseFailure(read))
        return reportUnreadableDatabase(record, read, owner);
    if (read != ERROR_SUCCESS || size != sizeof record) {
        showMessage(owner,
                    "ERROR: Configuration file corrupted. Please re-save options from the OPTION MENU.",
                    kAppTitle, MB_ICONERROR);
        record = defaultConfigRecord();
        CurrentKeyValid = false;
        return;
    }
    // Stored text fields may lack their terminating zero; never read past them.
    record.DefaultKeysPath[sizeof record.DefaultKeysPath - 1] = 0;
    record.CurrentKeysPath[sizeof record.CurrentKeysPath - 1] = 0;

    CurrentKeyValid = false;
    if (record.CurrentKeyId == 0 || record.CurrentKeysPath[0] == 0)
        return;

    const std::string path = record.CurrentKeysPath;
    KeyRecord found;
    setBusyCursor();
    const KeysFileOutcome outcome = FindKeyInFile(path, record.CurrentKeyId, found);
    setNormalCursor();
    if (outcome == KeysFileOutcome::Found) {
        CurrentKey = found;
        CurrentKeyValid = true;
    } else {
        reportKeysFileCorruption(owner, outcome, path);
    }
    secureZeroObject(found);
}

bool SaveConfig(const ConfigRecord& record, QWidget* owner)
{
    using namespace reg;
    g_userWantsSave = true;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key);
    if (rc == ERROR_SUCCESS) {
        // A write that fails (busy or read-only database, full disk) is reported like a
        // key that cannot be opened: the user must not believe the settings are kept.
        rc = RegSetValueEx(key, configrecord::kValueName, REG_BINARY, &record, sizeof record);
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
        showMessage(owner,
                    "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
                    "Maybe disk full or file used by another application.",
                    kAppTitle, MB_ICONERROR);
        return false;
    }
    g_unreadableAtStart = false;
    return true;
}

void SaveConfigOnExit(const ConfigRecord& record, QWidget* owner)
{
    if (g_unreadableAtStart && !g_userWantsSave)
        return;
    SaveConfig(record, owner);
}

void ClearCurrentKey()
{
    secureZeroObject(CurrentKey);
    CurrentKeyValid = false;
}

} // namespace velk
