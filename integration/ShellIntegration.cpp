/*
 * Switches the handler, open-command and icon entries below HKEY_CLASSES_ROOT on and off, and
 * reads the state back from the all-files handler alone. That entry therefore stands for the whole
 * set.
 */
#include "ShellIntegration.h"

#include "platform/registry/Registry.h"

namespace velk {
namespace {

using namespace reg;

// Creates (or opens) a key and sets its default value when that worked; a string
// value is stored with its terminating zero.
void writeDefaultValue(const char* subKey, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, subKey, &key) != ERROR_SUCCESS)
        return;
    // The size counts the terminating zero: a 38-character class identifier is stored as 39 bytes,
    // just what isShellIntegrationActive() offers room for.
    RegSetValueEx(key, "", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

} // namespace

bool isShellIntegrationActive()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, shellintegration::kAllFilesHandlerKey, &key)
        != ERROR_SUCCESS)
        return false;
    char buffer[shellintegration::kHandlerValueBuffer];
    DWORD size = sizeof buffer;
    const LONG read = RegQueryValueEx(key, "", nullptr, buffer, &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS;
}

void registerShellIntegration(const std::string& executable)
{
    writeDefaultValue(shellintegration::kAllFilesHandlerKey, shellintegration::kCryptHandlerClsid);

    // This key gets no value, since its own name already holds the class identifier.
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, shellintegration::kVelkFilesHandlerKey, &key)
        == ERROR_SUCCESS)
        RegCloseKey(key);

    writeDefaultValue(shellintegration::kOpenCommandKey, executable + " %1");
    writeDefaultValue(shellintegration::kDefaultIconKey, executable + ",0");
}

void unregisterShellIntegration()
{
    // The command key comes before the open key that contains it, so that the parent has lost this
    // sub-key when its turn comes.
    for (const char* subKey :
         {shellintegration::kAllFilesHandlerKey, shellintegration::kVelkFilesHandlerKey,
          shellintegration::kOpenCommandKey, shellintegration::kDefaultIconKey,
          shellintegration::kOpenKey})
        RegDeleteKey(HKEY_CLASSES_ROOT, subKey);
}

} // namespace velk
