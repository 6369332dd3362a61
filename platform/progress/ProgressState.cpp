/*
 * Integer arithmetic behind the progress display: percentages, remaining-time estimates and their
 * text. The functions keep no state, and divisions round down. Both estimates project a total time
 * from the elapsed time and subtract what has passed.
 */
#include "ProgressState.h"

#include <cstdio>
#include <limits>

namespace velk {

namespace {

std::uint32_t saturate(unsigned __int128 value)
{
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    return value > kMax ? kMax : static_cast<std::uint32_t>(value);
}

} // namespace

std::uint32_t estimateRemainingSeconds(std::uint32_t elapsed, std::uint64_t done,
                                       std::uint64_t total)
{
    if (done == 0)
        return 0;
    // A 32-bit elapsed count times a 64-bit size needs up to 96 bits.
    const unsigned __int128 projected =
        static_cast<unsigned __int128>(elapsed) * total / done;
    // 10 seconds for 25 of 100 bytes projects 40, so 30 remain. The comparison keeps the unsigned
    // subtraction from wrapping when done exceeds total.
    return projected > elapsed ? saturate(projected - elapsed) : 0;
}

unsigned percentDone(std::uint64_t done, std::uint64_t total)
{
    if (total == 0)
        return 0;
    // Multiplying first keeps the fraction, and 128 bits hold the product for any 64-bit size.
    const unsigned __int128 percent = static_cast<unsigned __int128>(done) * 100 / total;
    return percent > 100 ? 100u : static_cast<unsigned>(percent);
}

std::uint32_t estimateWipeRemainingSeconds(std::uint32_t elapsed, unsigned pass)
{
    // Adding 1 avoids dividing by zero at pass 0. 20 seconds at pass 4 project 20 × 35 ÷ 5 = 140,
    // so 120 remain.
    const std::uint64_t projected = std::uint64_t{elapsed} * kWipePasses / (pass + 1u);
    return projected > elapsed ? saturate(projected - elapsed) : 0;
}

unsigned wipePercent(unsigned pass)
{
    return pass * 100u / kWipePasses;
}

std::string remainingTimeText(std::uint32_t seconds)
{
    char text[64];
    // 3725 seconds give 01:02:05; %02u is a minimum width, so 100 hours print in full.
    std::snprintf(text, sizeof text, "Estimated remaining time: %02u:%02u:%02u",
                  seconds / 3600u, (seconds / 60u) % 60u, seconds % 60u);
    return text;
}

} // namespace velk
