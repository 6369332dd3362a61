// velk-cli: a headless front end over VELK's engine and stores.
#include "Commands.h"
#include "TerminalText.h"
#include "platform/files/TemporaryJournal.h"
#include "platform/files/ViewCopyFolder.h"
#include "platform/secure/NoCoreDumps.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "usage: velk-cli COMMAND [ARGS...]\n"
    "\n"
    "commands:\n"
    "  keys list FILE                 list the records of a keys file\n"
    "  registry export [KEY]          print the registry (or one key's tree) as a .reg file\n"
    "  encrypt|decrypt|wipe FILE...   work on files with the current or a named key\n"
    "  verify FILE...                 tell whether the key opens each file and it is intact\n"
    "  integration on|off|status      switch the file-manager context menu on or off\n"
    "\n"
    "Run 'velk-cli COMMAND --help' for a command's options; 'velk-cli --version' prints\n"
    "the version.\n";

} // namespace

int main(int argc, char** argv)
{
    // Key material must never reach a core file, nor another process of this user.
    velk::preventCoreDumps();
    // What a killed run left under a temporary name holds plain text or keys.
    velk::wipeJournaledTemporaries();
    // A copy that outlived a crashed or killed viewing would otherwise stay in clear.
    velk::wipeStaleViewCopies();
    using namespace velk::cli;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::puts("velk-cli " VELK_VERSION);
        return kExitOk;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "keys")
        return runKeysCommand(args);
    if (command == "registry")
        return runRegistryCommand(args);
    if (command == "integration")
        return runIntegrationCommand(args);
    if (command == "encrypt" || command == "decrypt" || command == "wipe" || command == "verify")
        return runFileCommand(command, args);
    std::fprintf(stderr, "velk-cli: unknown command '%s'\n%s", velk::cli::terminalText(command).c_str(),
                 kUsage);
    return kExitUsage;
}
