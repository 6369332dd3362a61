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

} // namespace

void LoadConfig(ConfigRecord& record, QWidget* owner)
{
    using namespace reg;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key) != ERROR_SUCCESS) {
        record = defaultConfigRecord();
        CurrentKeyValid = false;
        return;
    }
    DWORD size = sizeof record;
    const LONG read = RegQueryValueEx(key, configrecord::kValueName, nullptr, &record, &size);
    RegCloseKey(key);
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

void SaveConfig(const ConfigRecord& record, QWidget* owner)
{
    using namespace reg;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, configrecord::kRegistryKey, &key) != ERROR_SUCCESS) {
        showMessage(owner,
                    "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
                    "Maybe disk full or file used by another application.",
                    kAppTitle, MB_ICONERROR);
        return;
    }
    RegSetValueEx(key, configrecord::kValueName, REG_BINARY, &record, sizeof record);
    RegCloseKey(key);
}

void ClearCurrentKey()
{
    secureZeroObject(CurrentKey);
    CurrentKeyValid = false;
}

} // namespace velk
