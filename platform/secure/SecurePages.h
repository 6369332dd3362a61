#pragma once

#include <cstddef>

// Memory for key material: pages locked in RAM (mlock) so they never reach swap, and
// excluded from core dumps (MADV_DONTDUMP). Small blocks share pages of a pool that is
// never given back to the system; larger ones get mappings of their own. Every block
// is wiped when released.
namespace velk {

/// A block of at least `size` bytes, zeroed, aligned for any object. Throws
/// std::bad_alloc when no memory is left. When the locked-memory limit
/// (RLIMIT_MEMLOCK) refuses the lock, the block is still excluded from dumps.
void* allocateSecure(std::size_t size);

/// Wipes and releases a block of allocateSecure(size); null is ignored.
void releaseSecure(void* block, std::size_t size) noexcept;

/// Whether the pages of every block handed out so far could be locked.
bool securePagesLocked() noexcept;

} // namespace velk
