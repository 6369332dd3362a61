/*
 * Walks the registry depth first from HKEY_CLASSES_ROOT and flattens it into one sorted map from
 * full key path to default value, so that a test can compare the whole tree in a single step. A
 * key without a default value is kept as nullopt, distinct from an empty value.
 */
#pragma once

// Every key below HKEY_CLASSES_ROOT with its default value, for asserting on
// exactly what the shell integration leaves behind.
#include "platform/registry/Registry.h"

#include <map>
#include <optional>
#include <string>

namespace velk::test {

using RegistryListing = std::map<std::string, std::optional<std::string>>;

inline void listKeys(reg::HKEY parent, const std::string& path, RegistryListing& out)
{
    using namespace reg;
    for (DWORD i = 0;; ++i) {
        std::string name;
        if (RegEnumKey(parent, i, &name) != ERROR_SUCCESS)
            break;
        const std::string sub = path.empty() ? name : path + "\\" + name;
        HKEY key = nullptr;
        if (RegOpenKeyEx(parent, name, &key) != ERROR_SUCCESS)
            continue;
        std::optional<std::string> value;
        DWORD size = 0;
        // The first query only asks for the size and the second fetches the bytes, including a
        // stored terminating null.
        if (RegQueryValueEx(key, "", nullptr, nullptr, &size) == ERROR_SUCCESS) {
            std::string data(size, '\0');
            if (RegQueryValueEx(key, "", nullptr, data.data(), &size) == ERROR_SUCCESS)
                value = data.substr(0, size);
        }
        out[sub] = value;
        listKeys(key, sub, out);
        RegCloseKey(key);
    }
}

inline RegistryListing classesRootListing()
{
    RegistryListing out;
    listKeys(reg::HKEY_CLASSES_ROOT, "", out);
    return out;
}

} // namespace velk::test
