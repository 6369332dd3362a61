#pragma once

#include <string>

// Nemo actions, below $XDG_DATA_HOME/nemo/actions/: one key file per entry.
namespace velk::integration {

struct ActionEntry;

/// The folder with a trailing '/'.
std::string nemoFolder();

/// Full path of the entry's action.
std::string nemoActionPath(const ActionEntry& entry);

/// The action's text, calling `shellHost`.
std::string nemoAction(const std::string& shellHost, const ActionEntry& entry);

} // namespace velk::integration
