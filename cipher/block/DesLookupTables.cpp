/*
 * Precomputes what the table-driven rounds read. The constructor merges each S-box with P and
 * splits the two block permutations into per-byte tables, so that a round comes down to eight
 * lookups joined by XOR. packTableRoundKeys must keep the byte order in which f indexes those
 * tables.
 */
#include "cipher/block/DesLookupTables.h"

#include "cipher/block/FipsTables.h"

namespace velk {

namespace {

using PermutationTable = std::array<std::array<std::uint64_t, 256>, 8>;

// Byte i of the input with value v contributes, for each set bit, the output bits
// that the 1-based FIPS table takes from it.
void buildPermutation(const std::array<std::uint8_t, 64>& table, PermutationTable& out)
{
    for (int byte = 0; byte < 8; ++byte) {
        for (int v = 0; v < 256; ++v) {
            std::uint64_t bits = 0;
            for (int i = 0; i < 64; ++i) {
                int source = table[i] - 1; // 0-based, 0 = most significant
                // Each output bit has one source byte, so ORing a block's eight entries gives the
                // whole permutation. kIp starts with 58: source 57 is mask 0x40 of byte 7, so
                // out[7][0x40] gets bit 63.
                if (source / 8 == byte && ((v >> (7 - source % 8)) & 1))
                    bits |= std::uint64_t{1} << (63 - i);
            }
            out[byte][v] = bits;
        }
    }
}

} // namespace

TableRoundKeys packTableRoundKeys(const DesSubkeys& subkeys)
{
    TableRoundKeys keys;
    for (int round = 0; round < 16; ++round) {
        const std::uint8_t* c = &subkeys.chunk[8 * round];
        keys.word[2 * round] = (std::uint32_t{c[0]} << 24) | (std::uint32_t{c[2]} << 16)
                             | (std::uint32_t{c[4]} << 8) | c[6];
        keys.word[2 * round + 1] = (std::uint32_t{c[1]} << 24) | (std::uint32_t{c[3]} << 16)
                                 | (std::uint32_t{c[5]} << 8) | c[7];
    }
    return keys;
}

DesLookupTables::DesLookupTables(const SBoxTable& sboxes)
{
    for (int box = 0; box < 8; ++box) {
        for (int group = 0; group < 64; ++group) {
            // The group's outer bits choose the row, its middle four the column: 45 (binary
            // 101101) gives row 3, column 6.
            int row = ((group >> 4) & 2) | (group & 1);
            int column = (group >> 1) & 0xF;
            std::uint32_t value = sboxes[64 * box + 16 * row + column];
            std::uint32_t joined = value << (28 - 4 * box); // bit 1 = most significant
            std::uint32_t permuted = 0;
            for (int i = 0; i < 32; ++i)
                permuted |= ((joined >> (32 - fips::kP[i])) & 1) << (31 - i);
            m_sp[box][group] = permuted;
        }
    }
    buildPermutation(fips::kIp, m_ip);
    buildPermutation(fips::kIpInverse, m_fp);
}

std::shared_ptr<const DesLookupTables> DesLookupTables::forSBoxes(const SBoxTable& sboxes)
{
    // The first call builds both, whichever table it asks for. Tables are compared by content, so
    // a copy of either one shares as well.
    static const auto velk = std::make_shared<const DesLookupTables>(velkSBoxes());
    static const auto published = std::make_shared<const DesLookupTables>(publishedSBoxes());
    if (sboxes == velkSBoxes())
        return velk;
    if (sboxes == publishedSBoxes())
        return published;
    return std::make_shared<const DesLookupTables>(sboxes);
}

} // namespace velk
