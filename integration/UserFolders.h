#pragma once

#include <string>

// The per-user folders below which the file managers look for their actions.
namespace velk::integration {

/// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; no trailing '/'.
std::string dataHome();

/// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; no trailing '/'.
std::string configHome();

} // namespace velk::integration
