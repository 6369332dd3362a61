/*
 * Works out from the registry which handler classes serve a selection and which module holds each.
 * Handlers for every file are collected first, then those of the file class, into one list that
 * drops repeats. The file class counts only if all paths share it. All value reads go through one
 * helper that gives an empty string on failure, so a missing key and an empty value look the same
 * to callers.
 */
#include "HandlerLookup.h"

#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace velk::shellhost {
namespace {

using namespace velk::reg;

// A REG_SZ default value, without its terminating zero; empty when missing.
std::string defaultValue(const std::string& keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, keyPath, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    std::string value;
    // The first query passes no buffer and only learns type and size; the second fetches the data.
    if (RegQueryValueEx(key, "", &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ
        && size > 0) {
        value.resize(size);
        if (RegQueryValueEx(key, "", &type, value.data(), &size) != ERROR_SUCCESS)
            value.clear();
        // The second query may report fewer bytes than the first, so the string is cut to that
        // size but never grown.
        value.resize(std::min<std::size_t>(value.size(), size));
        if (const auto zero = value.find('\0'); zero != std::string::npos)
            value.resize(zero);
    }
    RegCloseKey(key);
    return value;
}

// Registry names compare without regard to case.
bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The handlers below "<class>\shellex\ContextMenuHandlers".
void addHandlersOf(const std::string& fileClass, std::vector<std::string>& clsids)
{
    const std::string handlers = fileClass + "\\shellex\\ContextMenuHandlers";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, handlers, &key) != ERROR_SUCCESS)
        return;
    std::string name;
    for (DWORD i = 0; RegEnumKey(key, i, &name) == ERROR_SUCCESS; ++i) {
        com::GUID guid;
        // A key name that parses as a class identifier wins; otherwise the key's default value is
        // tried, and an entry where neither parses is skipped.
        std::string candidate = name;
        if (!com::parseGuid(candidate, &guid))
            candidate = defaultValue(handlers + "\\" + name);
        if (!com::parseGuid(candidate, &guid))
            continue;
        // Writing the identifier back in one standard form lets the plain string comparison find
        // repeats, including those from an earlier call on the same list.
        const std::string clsid = com::StringFromCLSID(guid);
        if (std::find(clsids.begin(), clsids.end(), clsid) == clsids.end())
            clsids.push_back(clsid);
    }
    RegCloseKey(key);
}

} // namespace

bool isFolder(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string fileClassOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so "/a.b/file" has no extension, while
    // "/a/x.tar.gz" gives ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return defaultValue(path.substr(dot));
}

std::vector<std::string> findHandlerClsids(const std::vector<std::string>& paths)
{
    std::vector<std::string> clsids;
    // "*" is every file; folders are not files, and VELK works on files only.
    if (std::any_of(paths.begin(), paths.end(), isFolder))
        return clsids;
    addHandlersOf("*", clsids);
    if (paths.empty())
        return clsids;
    const std::string fileClass = fileClassOf(paths.front());
    if (fileClass.empty())
        return clsids;
    // Classes are compared, not extensions, so two extensions mapped to one class still match. The
    // first mismatch leaves just the "*" handlers.
    for (const std::string& path : paths)
        if (!sameName(fileClassOf(path), fileClass))
            return clsids;
    addHandlersOf(fileClass, clsids);
    return clsids;
}

std::string findHandlerModule(const std::string& clsid)
{
    return defaultValue("CLSID\\" + clsid + "\\InprocServer32");
}

} // namespace velk::shellhost
