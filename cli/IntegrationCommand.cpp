// velk-cli integration on|off|status: the options window's "Shell Integration Active"
// for scripted set-ups, through the very same code.
#include "Commands.h"
#include "TerminalText.h"

#include "integration/FileManagerActions.h"
#include "integration/IntegrationSwitch.h"
#include "integration/ModuleSetup.h"
#include "integration/ShellIntegration.h"
#include "platform/paths/Paths.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace velk::cli {
namespace {

const char* const kIntegrationUsage =
    "usage: velk-cli integration on|off|status\n"
    "\n"
    "  on       write the context-menu registry entries and the file managers' actions\n"
    "           (Dolphin, Nautilus, Nemo, Thunar), as Options does with \"Shell Integration\n"
    "           Active\" checked; first registers the context-menu module for you\n"
    "           (velk-shell --setup) when VELK has not done so yet\n"
    "  off      remove them again (only VELK's own actions)\n"
    "  status   say what is present\n";

// Prints each failure on its own line of standard error and turns the list into the exit code: an
// empty list gives kExitOk, one or more entries kExitFailed. terminalText keeps a path inside a
// message from breaking that line.
int reportFailures(const std::vector<std::string>& failed)
{
    for (const std::string& line : failed)
        std::fprintf(stderr, "velk-cli: %s\n", terminalText(line).c_str());
    return failed.empty() ? kExitOk : kExitFailed;
}

} // namespace

int runIntegrationCommand(const std::vector<std::string>& args)
{
    // Exactly one argument is accepted. With none, or with two such as 'on now', action stays
    // empty, matches no branch below and ends at the usage text with kExitUsage.
    const std::string action = args.size() == 1 ? args[0] : "";
    if (action == "--help" || action == "-h") {
        std::fputs(kIntegrationUsage, stdout);
        return kExitOk;
    }
    if (action == "on") {
        const integration::IntegrationPrograms programs = integration::locatePrograms(programFile());
        // Collects the failures of both steps. A failed module set-up does not stop the switch
        // that follows, so one run reports everything that went wrong.
        std::vector<std::string> failed;
        // A user who never started VELK has no module registered yet.
        if (!integration::isContextMenuModuleSetUp())
            if (std::string setup = integration::runModuleSetup(programs.shellHost); !setup.empty())
                failed.push_back(std::move(setup));
        for (std::string& line : integration::switchShellIntegrationOn(programs))
            failed.push_back(std::move(line));
        // Failures go to standard error before the summary goes to standard output. The summary
        // names the programs in either case, so a script has to go by the exit code.
        const int result = reportFailures(failed);
        std::printf("Shell integration on: %s and %s\n", terminalText(programs.mainProgram).c_str(),
                    terminalText(programs.shellHost).c_str());
        return result;
    }
    if (action == "off") {
        const int result = reportFailures(integration::switchShellIntegrationOff());
        std::printf("Shell integration off\n");
        return result;
    }
    if (action == "status") {
        std::printf("Registry entries: %s\n", isShellIntegrationActive() ? "present" : "absent");
        std::printf("Context-menu module: %s\n",
                    integration::isContextMenuModuleSetUp() ? "registered" : "not registered");
        const std::string shellHost = integration::locatePrograms(programFile()).shellHost;
        for (const std::string& line : integration::describeFileManagerActions(shellHost))
            std::printf("%s\n", terminalText(line).c_str());
        // Absent or unregistered parts are an answer, not a failure: status ends with kExitOk
        // whatever it finds, so a script must read the text.
        return kExitOk;
    }
    std::fputs(kIntegrationUsage, stderr);
    return kExitUsage;
}

} // namespace velk::cli
