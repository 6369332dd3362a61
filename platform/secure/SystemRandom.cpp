/*
 * Fills buffers by calling getrandom until no bytes are outstanding, and derives bounded integers
 * from such draws by rejecting the few values that would make the result uneven.
 */
#include "SystemRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace velk {

void fillSystemRandom(void* data, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::fputs("velk: the system's random generator is not available\n", stderr);
            std::abort();
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
}

std::uint32_t systemRandomBelow(std::uint32_t bound)
{
    // Values at or above the largest multiple of bound would favour the low results.
    const std::uint32_t limit = static_cast<std::uint32_t>(-bound) % bound;
    // With bound 10, limit is 2^32 % 10 = 6: draws 0 to 5 are repeated, and the other 4294967290
    // values give each result from 0 to 9 equally often.
    for (;;) {
        std::uint32_t value = 0;
        fillSystemRandom(&value, sizeof value);
        if (value >= limit)
            return value % bound;
    }
}

} // namespace velk
