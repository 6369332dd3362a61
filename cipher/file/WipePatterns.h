#pragma once

#include <array>
#include <cstdint>

namespace velk {

/// The 35 three-byte patterns of Gutmann's method, one per pass in this order.
using WipePattern = std::array<std::uint8_t, 3>;
using WipePatterns = std::array<WipePattern, 35>;

/// The fixed patterns of passes 5 to 31, with zero in the slots of the random
/// passes 1-4 and 32-35.
extern const WipePatterns kFixedWipePatterns;

/// The patterns of one wipe: the fixed ones, and three bytes of the (already
/// seeded) pseudo-random generator for each random pass, in pass order.
WipePatterns drawWipePatterns();

} // namespace velk
