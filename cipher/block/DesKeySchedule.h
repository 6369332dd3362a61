#pragma once

#include <array>
#include <cstdint>

namespace velk {

/// The sixteen DES round keys of one 8-byte key, each cut into the eight 6-bit
/// groups that meet S1 to S8: chunk[8*round + box], rounds and boxes from 0, the
/// group's first bit in bit 5. Every fast formulation packs its own round keys
/// from this, once per key.
struct DesSubkeys {
    std::array<std::uint8_t, 128> chunk{};
};

/// Runs PC-1, the left-shift schedule and PC-2 over `key` (8 bytes; the least
/// significant bit of each byte is never read).
DesSubkeys computeDesSubkeys(const std::uint8_t key[8]);

/// Reads 8 bytes as FIPS 46 does: the first byte's most significant bit is bit 1,
/// held here in bit 63.
inline std::uint64_t loadBlock(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

/// Writes 8 bytes the way loadBlock reads them.
inline void storeBlock(std::uint64_t v, std::uint8_t* p)
{
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

} // namespace velk
