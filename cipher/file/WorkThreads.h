#pragma once

#include <cstdint>

namespace velk {

/// Files smaller than this are read, ciphered and written on the calling thread:
/// starting threads would cost more than they save.
inline constexpr std::uint64_t kThreadedMinimumBytes = 1u << 20;

/// Cipher threads for a file of `size` bytes. 0: the whole work runs on the calling
/// thread. n > 0: n workers, each reading, ciphering and writing whole chunks, do it
/// while the calling thread reports progress and runs pending events. By default one cipher thread
/// per core this process may run on, for files of at least kThreadedMinimumBytes.
unsigned cipherThreadsFor(std::uint64_t size);

/// Forces `count` cipher threads for files of any size from now on (tests and the
/// benchmark); a negative count puts the default back.
void setCipherThreads(int count);

} // namespace velk
