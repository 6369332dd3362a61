#pragma once

#include <cstdint>

namespace velk::gen {

/// The truth table of S-box input `i` over the 64 input combinations (input 0 is
/// the group's first bit, the most significant of the combination).
inline std::uint64_t inputTable(int i)
{
    std::uint64_t t = 0;
    for (int x = 0; x < 64; ++x)
        if ((x >> (5 - i)) & 1)
            t |= std::uint64_t{1} << x;
    return t;
}

} // namespace velk::gen
