#pragma once

#include <string>
#include <vector>

// Switching the shell integration as a whole: the registry entries of the handlers
// and the file managers' actions, the very code behind the options window's "Shell
// Integration Active" and `velk-cli integration`.
namespace velk::integration {

/// The programs the entries name: the main program (open command, icon) and
/// velk-shell (file-manager actions).
struct IntegrationPrograms {
    std::string mainProgram;
    std::string shellHost;
};

/// velk and velk-shell found from a program of this installation (`anyProgram`, a
/// full path): beside it when installed, in their build folders in the build tree.
IntegrationPrograms locatePrograms(const std::string& anyProgram);

/// Writes the registry entries and the actions. Registry failures are silent as the
/// options window wants them; the returned lines name the action files that failed.
std::vector<std::string> switchShellIntegrationOn(const IntegrationPrograms& programs);

/// Deletes the registry entries and exactly our actions; failures as above.
std::vector<std::string> switchShellIntegrationOff();

} // namespace velk::integration
