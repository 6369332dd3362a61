#pragma once

#include "ActionEntries.h"

#include <string>

// Dolphin's service menus, below $XDG_DATA_HOME/kio/servicemenus/. Dolphin offers a
// service menu for one set of types, so the entries come in two files: one for every
// file, one for encrypted files.
namespace velk::integration {

/// The folder with a trailing '/'.
std::string dolphinFolder();

/// Path of the menu for encrypted files (`encrypted`) or for every file, below a
/// data folder ($XDG_DATA_HOME, or an installation's share folder).
std::string dolphinMenuName(bool encrypted);

/// Full path of the user's menu.
std::string dolphinMenuPath(bool encrypted);

/// The menu's text, its actions calling `shellHost`; Dolphin hides it while
/// `shellHost` is missing.
std::string dolphinMenu(const std::string& shellHost, bool encrypted, Owner owner = Owner::User);

} // namespace velk::integration
