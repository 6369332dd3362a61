#pragma once

#include <string>

// The per-user registration of the context-menu module (what `velk-shell --setup`
// writes: the two handler classes naming VelkMenu.so, and .velf mapped to the class
// VELK). A package installs the module for everyone but writes nothing into anyone's
// home, so each user's VELK does this step itself when it is missing.
namespace velk::integration {

/// Whether this user's registry names an existing module file for both handler
/// classes. A registration that points at a module removed since counts as missing.
bool isContextMenuModuleSetUp();

/// Runs `shellHost --setup` and waits for it (its standard output is dropped, its
/// error output passes through). Empty on success, else a line saying what failed.
/// The wait blocks: only velk-cli calls this, with no window to keep alive; the
/// program starts the same step with a QProcess and hears of its end in the event loop.
std::string runModuleSetup(const std::string& shellHost);

/// The line for a setup that did not succeed: `detail` says how it ended.
std::string moduleSetupFailure(const std::string& shellHost, const std::string& detail);

} // namespace velk::integration
