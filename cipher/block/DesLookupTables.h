#pragma once

#include "cipher/block/DesKeySchedule.h"
#include "cipher/block/SBoxTable.h"

#include <array>
#include <cstdint>
#include <memory>

namespace velk {

/// Round keys packed for the table-driven rounds: per round two words whose bytes
/// hold the 6-bit groups of S1, S3, S5, S7 and of S2, S4, S6, S8 in the places where
/// the rotated right half presents them.
struct TableRoundKeys {
    std::array<std::uint32_t, 32> word{};
};

/// Packs round keys for runTableRounds.
TableRoundKeys packTableRoundKeys(const DesSubkeys& subkeys);

/// Lookup tables derived from one S-box table: each S-box merged with P into a
/// 32-bit table indexed by the 6-bit group, and IP and IP^-1 as byte-indexed
/// tables. Immutable once built, so one instance serves any number of ciphers.
class DesLookupTables {
public:
    explicit DesLookupTables(const SBoxTable& sboxes);

    /// The shared tables for `sboxes`: VELK's and the published tables are built
    /// once and kept; any other table gets tables of its own.
    static std::shared_ptr<const DesLookupTables> forSBoxes(const SBoxTable& sboxes);

    std::uint64_t initialPermutation(std::uint64_t block) const { return permuteBytes(m_ip, block); }
    std::uint64_t finalPermutation(std::uint64_t block) const { return permuteBytes(m_fp, block); }

    /// Sixteen rounds over the halves (l, r) = (L0, R0); afterwards (l, r) hold the
    /// pre-output (R16, L16), which is also what the next stage of Triple DES takes as
    /// its (L0, R0). Decryption takes the round keys from the last.
    void runRounds(std::uint32_t& l, std::uint32_t& r, const TableRoundKeys& keys, bool decrypt) const
    {
        const std::uint32_t* k = keys.word.data();
        if (!decrypt) {
            for (int round = 0; round < 16; round += 2) {
                l ^= f(r, k[2 * round], k[2 * round + 1]);
                r ^= f(l, k[2 * round + 2], k[2 * round + 3]);
            }
        } else {
            for (int round = 15; round > 0; round -= 2) {
                l ^= f(r, k[2 * round], k[2 * round + 1]);
                r ^= f(l, k[2 * round - 2], k[2 * round - 1]);
            }
        }
        std::uint32_t t = l;
        l = r;
        r = t;
    }

private:
    using PermutationTable = std::array<std::array<std::uint64_t, 256>, 8>;

    static std::uint64_t permuteBytes(const PermutationTable& t, std::uint64_t v)
    {
        std::uint64_t out = 0;
        for (int i = 0; i < 8; ++i)
            out |= t[i][(v >> (56 - 8 * i)) & 0xFF];
        return out;
    }

    static std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

    // Rotating R left by 1 brings the groups of S2, S4, S6, S8 to bytes 3..0,
    // rotating it 4 further right those of S1, S3, S5, S7.
    std::uint32_t f(std::uint32_t r, std::uint32_t k0, std::uint32_t k1) const
    {
        std::uint32_t x = rotl(r, 1);
        std::uint32_t a = rotl(x, 28) ^ k0;
        std::uint32_t b = x ^ k1;
        return m_sp[0][(a >> 24) & 0x3F] ^ m_sp[2][(a >> 16) & 0x3F] ^ m_sp[4][(a >> 8) & 0x3F]
             ^ m_sp[6][a & 0x3F] ^ m_sp[1][(b >> 24) & 0x3F] ^ m_sp[3][(b >> 16) & 0x3F]
             ^ m_sp[5][(b >> 8) & 0x3F] ^ m_sp[7][b & 0x3F];
    }

    std::array<std::array<std::uint32_t, 64>, 8> m_sp{};
    PermutationTable m_ip{};
    PermutationTable m_fp{};
};

} // namespace velk
