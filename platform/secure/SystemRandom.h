#pragma once

#include <cstddef>
#include <cstdint>

namespace velk {

/// Fills `size` bytes from the system's generator (getrandom), waiting through
/// interruptions and short reads; the kernel's pool is ready long before a desktop
/// session starts, so this never blocks in practice. Aborts the process when the
/// kernel has no generator at all: every caller needs bytes nobody can predict, and
/// there is no safe fallback.
void fillSystemRandom(void* data, std::size_t size);

/// A value drawn uniformly from 0 to `bound` - 1 (`bound` > 0), without modulo bias.
std::uint32_t systemRandomBelow(std::uint32_t bound);

} // namespace velk
