#pragma once

#include "ActionEntries.h"

#include <string>

// Nemo actions, below $XDG_DATA_HOME/nemo/actions/: one key file per entry.
namespace velk::integration {

/// The folder with a trailing '/'.
std::string nemoFolder();

/// Path of the entry's action below a data folder ($XDG_DATA_HOME, or an
/// installation's share folder).
std::string nemoActionName(const ActionEntry& entry);

/// Full path of the user's action.
std::string nemoActionPath(const ActionEntry& entry);

/// The action's text, calling `shellHost`; Nemo hides it while `shellHost` is missing.
std::string nemoAction(const std::string& shellHost, const ActionEntry& entry,
                       Owner owner = Owner::User);

} // namespace velk::integration
