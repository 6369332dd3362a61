#pragma once

#include <string>

// Nautilus scripts, below $XDG_DATA_HOME/nautilus/scripts/: the entries in Nautilus's
// Scripts submenu where its Python extension interface is missing.
namespace velk::integration {

struct ActionEntry;

/// The folder with a trailing '/'.
std::string nautilusScriptsFolder();

/// Full path of the entry's script; Nautilus shows a script's file name as its menu text.
std::string nautilusScriptPath(const ActionEntry& entry);

/// The script's text, calling `shellHost`.
std::string nautilusScript(const std::string& shellHost, const ActionEntry& entry);

} // namespace velk::integration
