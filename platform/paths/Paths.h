#pragma once

#include <string>

namespace velk {

/// Replaces a leading "~/" (or a lone "~") with the home folder; other paths unchanged.
std::string expandHome(const std::string& path);

/// Full path of the running executable (/proc/self/exe), empty if unknown.
std::string programFile();

/// Folder of the running executable with a trailing '/', empty if unknown.
std::string programFolder();

/// The per-user private temporary folder with a trailing '/': $XDG_RUNTIME_DIR/velk/
/// (mode 0700, normally on tmpfs), else a mode-0700 folder of our own under the
/// system temporary folder. Created on demand; refuses a folder that is a symbolic
/// link, not ours, or open to others. Empty when no such folder can be had.
std::string privateTempFolder();

/// Login name of the real user id, empty if unknown.
std::string loginName();

/// The folder of the per-user settings ($XDG_CONFIG_HOME/velk/ or ~/.config/velk/),
/// created with mode 0700 on demand; with a trailing '/'.
std::string configFolder();

/// The folder of per-user state that outlives a restart ($XDG_STATE_HOME/velk/ or
/// ~/.local/state/velk/), created on demand and refused as privateTempFolder
/// refuses a folder; with a trailing '/', empty when no such folder can be had.
std::string stateFolder();

} // namespace velk
