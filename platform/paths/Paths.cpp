/*
 * Derives the program's own location and its per-user folders from /proc, the environment and the
 * password database. The folder functions add the trailing slash themselves, so a file name can be
 * appended directly. privateTempFolder and stateFolder pass their folder through
 * ensurePrivateFolder and return an empty string when it is refused; configFolder ignores the
 * mkdir results and returns its path regardless.
 */
#include "Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Returning a std::string copies the name out of getpwuid's static storage, which a later call
    // may overwrite.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// Creates the folder if missing and accepts it only when it is a real folder of
// ours that nobody else may enter.
bool ensurePrivateFolder(const std::string& folder)
{
    // EEXIST says only that something has this name, so the checks below still have to decide
    // whether it is acceptable.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails S_ISDIR even when it points to a
    // folder of ours.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    // A folder of ours with wider rights is tightened, not refused: 0755 & 077 is 055, so it is
    // set to 0700. It is refused only when chmod fails.
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string expandHome(const std::string& path)
{
    if (path == "~")
        return homeFolder();
    // substr(1) keeps the slash: with home "/home/me", "~/docs" becomes "/home/me/docs". A form
    // like "~name/docs" does not match and stays as it is.
    if (path.rfind("~/", 0) == 0)
        return homeFolder() + path.substr(1);
    return path;
}

std::string programFile()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length has to come from its return value.
    return std::string(buffer, static_cast<size_t>(n));
}

std::string programFolder()
{
    const std::string file = programFile();
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string privateTempFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string folder = withSlash(runtime) + "velk";
        if (ensurePrivateFolder(folder))
            return folder + "/";
    }
    // Reached also when the runtime folder is set but was refused. The user id in the name keeps
    // users apart in a shared folder.
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = withSlash(tmp && *tmp ? tmp : "/tmp");
    const std::string folder = base + "velk-" + std::to_string(getuid());
    if (ensurePrivateFolder(folder))
        return folder + "/";
    return {};
}

std::string loginName()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return pw->pw_name;
    return {};
}

std::string configFolder()
{
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        base = config;
    else
        base = homeFolder() + "/.config";
    mkdir(base.c_str(), 0700);
    const std::string folder = withSlash(base) + "velk";
    mkdir(folder.c_str(), 0700);
    return folder + "/";
}

std::string stateFolder()
{
    std::string base;
    // A relative value is treated as unset, so the state folder does not depend on the working
    // directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else {
        const std::string home = homeFolder();
        if (home.empty())
            return {};
        // mkdir makes one level at a time, so ~/.local has to come before ~/.local/state. An
        // existing folder just makes the call fail, which is harmless here.
        mkdir((home + "/.local").c_str(), 0700);
        base = home + "/.local/state";
    }
    mkdir(base.c_str(), 0700);
    const std::string folder = withSlash(base) + "velk";
    if (!ensurePrivateFolder(folder))
        return {};
    return folder + "/";
}

} // namespace velk
