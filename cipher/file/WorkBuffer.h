#pragma once

#include "platform/secure/ZeroingAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velk {

/// Bytes read, ciphered and written at a time: large enough that the system
/// calls cost nothing next to the cipher, small enough that memory stays flat
/// whatever the file size. A multiple of the block size.
inline constexpr std::size_t kWorkChunkBytes = 256 * 1024;

/// Bytes ciphered between two looks at the clock and the progress: small enough
/// that even a slow cipher keeps within the 20 ms pace of pending events.
inline constexpr std::size_t kWorkSliceBytes = 4 * 1024;

/// Holds plain text while it is worked on; wiped when released.
using WorkBuffer = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;

} // namespace velk
