// velk-cli registry export [KEY]: the registry stand-in in the text of a .reg file.
#include "Commands.h"
#include "TerminalText.h"

#include "platform/registry/Registry.h"

#include <cstdio>

namespace velk::cli {
namespace {

const char* const kUsage =
    "usage: velk-cli registry export [KEY]\n"
    "\n"
    "Prints the per-user registry in the format of a Windows .reg export.\n"
    "KEY limits the output to one key and everything below it, for example\n"
    "  HKEY_CURRENT_USER\\SOFTWARE\\VELK\\1.0   or   HKEY_CLASSES_ROOT\n"
    "(HKCU and HKCR may stand for the roots). Without KEY both roots are printed.\n";

bool isHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// Maps the result of exportRegistry to output and exit code. A malformed path is a mistake in the
// call and ends with the usage text and kExitUsage; a well-formed path that names no key, or a
// database that cannot be read, ends with kExitFailed.
int exportKey(const std::string& key)
{
    reg::LONG rc = reg::ERROR_SUCCESS;
    const std::string text = reg::exportRegistry(key, &rc);
    switch (rc) {
    case reg::ERROR_SUCCESS:
        std::fputs(text.c_str(), stdout);
        return kExitOk;
    case reg::ERROR_INVALID_PARAMETER:
        std::fprintf(stderr, "velk-cli registry: malformed key path: %s\n"
                             "(a root HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKCU or HKCR, then\n"
                             "names of 1 to 255 characters separated by single backslashes)\n",
                     terminalText(key).c_str());
        std::fputs(kUsage, stderr);
        return kExitUsage;
    case reg::ERROR_FILE_NOT_FOUND:
        std::fprintf(stderr, "velk-cli registry: no such key: %s\n", terminalText(key).c_str());
        return kExitFailed;
    default:
        std::fprintf(stderr, "velk-cli registry: cannot read the registry database %s: %s\n",
                     terminalText(reg::registryDatabasePath()).c_str(),
                     reg::registryErrorText(rc).c_str());
        return kExitFailed;
    }
}

} // namespace

int runRegistryCommand(const std::vector<std::string>& args)
{
    if (!args.empty() && isHelp(args[0])) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    // A missing command gets the usage text alone; an unknown one is named first. Both end with
    // kExitUsage.
    if (args.empty() || args[0] != "export") {
        if (!args.empty())
            std::fprintf(stderr, "velk-cli registry: unknown command '%s'\n",
                         terminalText(args[0]).c_str());
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Tested before the argument count, so 'export --help extra' still prints the help and
    // succeeds.
    if (args.size() >= 2 && isHelp(args[1])) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    // A valid key path starts with one of the root names, so an argument starting with a dash is
    // taken for an unknown option and refused here with the usage text, not as a malformed path.
    if (args.size() > 2 || (args.size() == 2 && args[1].starts_with('-'))) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Without KEY the empty string is passed, which asks for both roots.
    return exportKey(args.size() == 2 ? args[1] : std::string());
}

} // namespace velk::cli
