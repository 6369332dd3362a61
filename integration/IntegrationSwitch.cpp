/*
 * Turns the shell integration on and off as a whole: the registration of the main program and the
 * file managers' actions together. locatePrograms works out both program paths from the path of
 * any one of them, and switching on passes each path to the half that needs it. The returned lines
 * tell only of the file managers' actions.
 */
#include "IntegrationSwitch.h"

#include "FileManagerActions.h"
#include "ShellIntegration.h"

#include <filesystem>

namespace velk::integration {
namespace {

namespace fs = std::filesystem;

// Installed, the programs lie side by side; in the build tree each has its own
// folder (app/velk, shellhost/velk-shell, cli/velk-cli).
std::string findSibling(const fs::path& folder, const char* name, const char* buildFolder)
{
    const fs::path beside = folder / name;
    std::error_code ec;
    if (fs::exists(beside, ec))
        return beside.string();
    // From /b/app/velk, a velk-shell not found in /b/app is looked for as /b/shellhost/velk-shell.
    const fs::path inBuildTree = folder.parent_path() / buildFolder / name;
    if (fs::exists(inBuildTree, ec))
        return fs::weakly_canonical(inBuildTree, ec).string();
    // Neither place has the program, so the caller gets the installed layout's path, which does
    // not exist yet.
    return beside.string();
}

} // namespace

IntegrationPrograms locatePrograms(const std::string& anyProgram)
{
    const fs::path folder = fs::path(anyProgram).parent_path();
    return {findSibling(folder, "velk", "app"), findSibling(folder, "velk-shell", "shellhost")};
}

std::vector<std::string> switchShellIntegrationOn(const IntegrationPrograms& programs)
{
    registerShellIntegration(programs.mainProgram);
    return writeFileManagerActions(programs.shellHost);
}

std::vector<std::string> switchShellIntegrationOff()
{
    unregisterShellIntegration();
    return removeFileManagerActions();
}

} // namespace velk::integration
