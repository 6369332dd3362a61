#pragma once

#include "cipher/block/SBoxTable.h"

#include <cstdint>
#include <vector>

// DES and Triple DES written bit by bit, straight from FIPS 46: one byte per bit,
// permutation tables as 1-based bit numbers, the key schedule rebuilt on every call.
// Slow and plain on purpose: it is the yardstick for every fast formulation.
namespace velk::oracle {

/// `row0Col0Or5Lookups`, when given, receives how many of the sixteen rounds' S1
/// lookups hit row 0 at column 0 or 5, the two entries where VELK's S1 differs.
void desEncrypt(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output,
                const SBoxTable& sboxes, int* row0Col0Or5Lookups = nullptr);
void desDecrypt(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output,
                const SBoxTable& sboxes);
/// E_K3(D_K2(E_K1(input))) with K1, K2, K3 = keyBytes 0-7, 8-15, 16-23.
void tripleDesEncrypt(const std::uint8_t* input, const std::uint8_t* keyBytes, std::uint8_t* output,
                      const SBoxTable& sboxes);
/// D_K1(E_K2(D_K3(input))).
void tripleDesDecrypt(const std::uint8_t* input, const std::uint8_t* keyBytes, std::uint8_t* output,
                      const SBoxTable& sboxes);

/// A run of whole 8-byte blocks through the oracle, block by block: DES under
/// key bytes 0-7, or Triple DES under all 24.
std::vector<std::uint8_t> runBlocks(const std::vector<std::uint8_t>& in,
                                    const std::vector<std::uint8_t>& key, bool triple,
                                    bool decrypt, const SBoxTable& sboxes);

} // namespace velk::oracle
