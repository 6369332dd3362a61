#pragma once

#include <string>

// Thunar's custom actions live in one file, $XDG_CONFIG_HOME/Thunar/uca.xml, shared
// with the user's own actions: ours are merged in and taken out by unique-id, the
// rest of the file is kept byte for byte.
namespace velk::integration {

/// Full path of uca.xml.
std::string thunarActionsPath();

/// Adds (or replaces) our four actions. False with `error` set when the file cannot
/// be read, is not an actions file, or cannot be written; the file is then unchanged.
bool mergeThunarActions(const std::string& shellHost, std::string& error);

/// Takes our actions out; a file without them is left alone.
bool removeThunarActions(std::string& error);

/// How many of our actions uca.xml holds.
int countThunarActions();

} // namespace velk::integration
