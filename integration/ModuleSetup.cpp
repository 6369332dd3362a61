/*
 * Finds out whether the current user's registry leads to existing handler modules, and runs the
 * setup program as a child process. The check follows both handler classes through their
 * InprocServer32 value to a file on disk. A run ends in an empty string or in one failure line,
 * which a shared helper words the same way for a failed start, a lost child, a signal or a bad
 * exit status.
 */
#include "ModuleSetup.h"

#include "ShellIntegration.h"

#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velk::integration {
namespace {

using namespace reg;

// The module file a handler class names, empty when the class is not registered.
std::string registeredModule(const char* clsid)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\InprocServer32", &key)
        != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    std::string value;
    // The first query passes no buffer and only learns the size; the second fills a string of that
    // length.
    if (RegQueryValueEx(key, "", nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        value.resize(size);
        if (RegQueryValueEx(key, "", nullptr, value.data(), &size) != ERROR_SUCCESS)
            value.clear();
    }
    RegCloseKey(key);
    // A stored terminating zero is part of the size, so the text is cut there; without one, find
    // gives npos and the whole value stays.
    return value.substr(0, value.find('\0'));
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool isContextMenuModuleSetUp()
{
    return isRegularFile(registeredModule(shellintegration::kCryptHandlerClsid))
           && isRegularFile(registeredModule(shellintegration::kDecryptHandlerClsid));
}

std::string moduleSetupFailure(const std::string& shellHost, const std::string& detail)
{
    return "The context-menu module could not be registered for you ('" + shellHost
           + " --setup' " + detail + ").";
}

std::string runModuleSetup(const std::string& shellHost)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = shellHost;
    std::string option = "--setup";
    std::vector<char*> argv{program.data(), option.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number rather than setting errno.
    if (spawned != 0)
        return moduleSetupFailure(shellHost, std::string("could not be started: ") + std::strerror(spawned));
    int status = 0;
    // A signal handled here can interrupt the wait while the child still runs, so EINTR waits
    // again.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return moduleSetupFailure(shellHost, std::string("was lost: ") + std::strerror(errno));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    // WEXITSTATUS means something only for a child that exited by itself, so signals are sorted
    // out first.
    if (WIFSIGNALED(status))
        return moduleSetupFailure(shellHost, "ended by signal " + std::to_string(WTERMSIG(status)));
    return moduleSetupFailure(shellHost, "failed with exit status " + std::to_string(WEXITSTATUS(status)));
}

} // namespace velk::integration
