#pragma once

#include <string>

// Dolphin's service menus, below $XDG_DATA_HOME/kio/servicemenus/. Dolphin offers a
// service menu for one set of types, so the entries come in two files: one for every
// file, one for encrypted files.
namespace velk::integration {

/// The folder with a trailing '/'.
std::string dolphinFolder();

/// Full path of the menu for encrypted files (`encrypted`) or for every file.
std::string dolphinMenuPath(bool encrypted);

/// The menu's text, its actions calling `shellHost`.
std::string dolphinMenu(const std::string& shellHost, bool encrypted);

} // namespace velk::integration
