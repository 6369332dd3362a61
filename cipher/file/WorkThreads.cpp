#include "WorkThreads.h"

#include <atomic>
#include <sched.h>

namespace velk {
namespace {

std::atomic<int> g_forced{-1};

// Cores of the affinity mask: under `taskset -c 0` one, whatever the machine has.
unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

} // namespace

unsigned cipherThreadsFor(std::uint64_t size)
{
    const int forced = g_forced.load(std::memory_order_relaxed);
    if (forced >= 0)
        return static_cast<unsigned>(forced);
    return size < kThreadedMinimumBytes ? 0u : usableCores();
}

void setCipherThreads(int count)
{
    g_forced.store(count < 0 ? -1 : count, std::memory_order_relaxed);
}

} // namespace velk
