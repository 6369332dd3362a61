// velk-shell: stands in for Explorer's context-menu machinery and for regsvr32.
#include "ModuleRegistration.h"
#include "platform/secure/NoCoreDumps.h"

#include <cstdio>
#include <string>

namespace {

const char* const kUsage =
    "usage: velk-shell --register MODULE\n"
    "       velk-shell --unregister MODULE\n"
    "\n"
    "  --register MODULE     load a shell-extension module and call its DllRegisterServer\n"
    "  --unregister MODULE   load it and call its DllUnregisterServer\n"
    "  --help                show this text\n"
    "\n"
    "The result is printed as an HRESULT in hexadecimal; the exit code is 0 when the\n"
    "call succeeded and 1 otherwise.\n";

} // namespace

int main(int argc, char** argv)
{
    // Key material must never reach a core file, nor another process of this user.
    velk::preventCoreDumps();
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 3 && (first == "--register" || first == "--unregister"))
        return velk::shellhost::runModuleRegistration(argv[2], first == "--register");
    std::fputs(kUsage, stderr);
    return 2;
}
