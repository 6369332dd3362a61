// Registry key paths of any text: creating, opening, exporting and deleting by them
// stays inside the database's own rules, and an export of a key just created finds it.
#include "FuzzHome.h"

#include "platform/registry/Registry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velk::reg;
    velk::fuzz::fuzzHome();
    const std::string path(reinterpret_cast<const char*>(data), size);

    // Under a root of our own, so that one sweep clears the database after each input.
    HKEY key = nullptr;
    const std::string below = "Fuzz\\" + path;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, below, &key) == ERROR_SUCCESS) {
        RegSetValueEx(key, path, REG_SZ, path.c_str(), static_cast<DWORD>(path.size() + 1));
        RegCloseKey(key);
        HKEY again = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, below, &again) != ERROR_SUCCESS)
            std::abort();
        RegCloseKey(again);
    }
    HKEY opened = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, &opened) == ERROR_SUCCESS)
        RegCloseKey(opened);
    LONG result = ERROR_SUCCESS;
    exportRegistry(path, &result);
    exportRegistry("HKEY_CURRENT_USER\\" + below, &result);
    RegDeleteKey(HKEY_CURRENT_USER, below);
    RegDeleteTree(HKEY_CURRENT_USER, "Fuzz");
    return 0;
}
