#include "Commands.h"

#include <cstdio>

namespace velk::cli {

int runFileCommand(const std::string&, const std::vector<std::string>&)
{
    std::fputs("velk-cli: file commands not available yet\n", stderr);
    return kExitFailed;
}

} // namespace velk::cli
