#pragma once

#include "RegistryDatabase.h"

#include <string>
#include <vector>

// Key paths and their rows: the pieces every registry call and the export share.
namespace velk::reg {

/// Splits "A\B\C" into its names. One leading and one trailing backslash are
/// tolerated; an empty name in between, or a name longer than Windows allows, makes
/// the path invalid (false).
bool splitKeyPath(const std::string& path, std::vector<std::string>* names);

/// The row id of a root named "HKEY_CLASSES_ROOT"/"HKCR" or "HKEY_CURRENT_USER"/"HKCU"
/// (any case), or 0.
long long rootIdByName(const std::string& name);

/// Finds the key `names` below the key row `from`: ERROR_SUCCESS with `*id`,
/// ERROR_FILE_NOT_FOUND, or the database's failure.
LONG findKey(const RegistryDatabase& db, long long from, const std::vector<std::string>& names,
             long long* id);

/// Like findKey, creating every missing key on the way; `*created` tells whether the
/// last one is new.
LONG createKey(const RegistryDatabase& db, long long from, const std::vector<std::string>& names,
               long long* id, bool* created);

} // namespace velk::reg
