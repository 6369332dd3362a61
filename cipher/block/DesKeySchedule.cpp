/*
 * Expands one key into its 128 six-bit round-key groups. The key, loaded as a 64-bit word, is
 * permuted down to 56 bits, whose halves c and d rotate separately and carry over from round to
 * round; each round joins them and selects 48 bits.
 */
#include "cipher/block/DesKeySchedule.h"

#include "cipher/block/FipsTables.h"
#include "platform/secure/SecureZero.h"

#include <cstddef>

namespace velk {

namespace {

// Output bit i (counted from the most significant of outBits) is input bit
// table[i] (1-based, counted from the most significant of inBits).
template <std::size_t N>
std::uint64_t permute(std::uint64_t in, int inBits, const std::array<std::uint8_t, N>& table)
{
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < N; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

std::uint32_t rotateLeft28(std::uint32_t half, int places)
{
    // Bits of half above bit 27 would leak into the low end, so it must be below 2^28: 0x8000001
    // by 1 gives 0x10000003, masked to 0x3.
    return ((half << places) | (half >> (28 - places))) & 0x0FFFFFFF;
}

} // namespace

DesSubkeys computeDesSubkeys(const std::uint8_t key[8])
{
    DesSubkeys keys;
    std::uint64_t k = loadBlock(key);
    std::uint64_t cd = permute(k, 64, fips::kPc1);
    auto c = static_cast<std::uint32_t>(cd >> 28);
    auto d = static_cast<std::uint32_t>(cd & 0x0FFFFFFF);
    for (int round = 0; round < 16; ++round) {
        c = rotateLeft28(c, fips::kShifts[round]);
        d = rotateLeft28(d, fips::kShifts[round]);
        std::uint64_t roundKey = permute((std::uint64_t{c} << 28) | d, 56, fips::kPc2);
        // Box 0 takes bits 47 to 42 of the round key, box 7 bits 5 to 0.
        for (int box = 0; box < 8; ++box)
            keys.chunk[8 * round + box] = static_cast<std::uint8_t>((roundKey >> (42 - 6 * box)) & 0x3F);
    }
    secureZero(&k, sizeof k);
    secureZero(&cd, sizeof cd);
    secureZero(&c, sizeof c);
    secureZero(&d, sizeof d);
    return keys;
}

} // namespace velk
