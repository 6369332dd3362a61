/*
 * Keeps one folder path in the registry and checks it against the file system both before storing
 * and before use, since a stored folder may be gone by the next dialog.
 */
#include "LastFolder.h"

#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"

#include <sys/stat.h>

namespace velk {
namespace {

// VELK's own key, parent of the configuration record's key.
constexpr const char* kSettingsKey = "SOFTWARE\\VELK";

bool isFolder(const std::string& path)
{
    struct stat st {};
    // A relative path is refused, as its meaning would change with the current directory.
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0
           && S_ISDIR(st.st_mode);
}

std::string storedFolder()
{
    using namespace reg;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS)
        return {};
    std::string folder;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The first query asks only for type and size, the second fetches the data; the type is
    // checked again because the value can change in between.
    if (RegQueryValueEx(key, kLastFolderValue, &type, nullptr, &size) == ERROR_SUCCESS
        && type == REG_SZ && size > 0) {
        std::string data(size, '\0');
        if (RegQueryValueEx(key, kLastFolderValue, &type, data.data(), &size) == ERROR_SUCCESS
            && type == REG_SZ) {
            // The stored size counts the terminator: "/tmp" comes back as 5 bytes and is cut at
            // the NUL to 4 characters. Data without a NUL is kept whole.
            data.resize(size);
            folder = data.substr(0, data.find('\0'));
        }
    }
    RegCloseKey(key);
    return folder;
}

} // namespace

std::string dialogStartFolder()
{
    if (std::string folder = storedFolder(); isFolder(folder))
        return folder;
    return expandHome("~");
}

void rememberDialogFolder(const std::string& folder)
{
    using namespace reg;
    if (!isFolder(folder))
        return;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS)
        return;
    RegSetValueEx(key, kLastFolderValue, REG_SZ, folder.c_str(),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
}

} // namespace velk
