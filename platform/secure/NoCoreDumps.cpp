/*
 * Clears the process's dumpable flag with one prctl call and reports its zero result as true.
 */
#include "NoCoreDumps.h"

#include <sys/prctl.h>

namespace velk {

bool preventCoreDumps() noexcept
{
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace velk
