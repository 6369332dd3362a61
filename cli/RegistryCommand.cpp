#include "Commands.h"

#include <cstdio>

namespace velk::cli {

int runRegistryCommand(const std::vector<std::string>&)
{
    std::fputs("velk-cli registry: not available yet\n", stderr);
    return kExitFailed;
}

} // namespace velk::cli
