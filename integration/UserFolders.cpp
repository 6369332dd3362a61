#include "UserFolders.h"

#include <cstdlib>

namespace velk::integration {
namespace {

// A relative XDG folder counts as unset, as the freedesktop base-directory rules ask.
std::string xdgFolder(const char* variable, const char* belowHome)
{
    if (const char* set = std::getenv(variable); set && set[0] == '/')
        return set;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + belowHome;
}

} // namespace

std::string dataHome()
{
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string configHome()
{
    return xdgFolder("XDG_CONFIG_HOME", "/.config");
}

} // namespace velk::integration
