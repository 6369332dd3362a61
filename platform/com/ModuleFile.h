#pragma once

#include <string>

// Where a module lives on disk, the way the shell extension asks Windows for it.
namespace velk::com {

/// A module's instance handle: any address inside the loaded module.
using HMODULE = const void*;

/// The full path of the module that contains `module` (dladdr), made absolute against
/// the working folder when the module was loaded by a relative path; empty if unknown.
/// Never cut short: Linux paths may be longer than Windows' 260 characters.
std::string GetModuleFileName(HMODULE module);

/// Linux file systems keep no 8.3 short names; like Windows on a volume without them,
/// the path comes back unchanged.
std::string GetShortPathName(const std::string& path);

} // namespace velk::com
