#pragma once

#include "cipher/block/DesKeySchedule.h"
#include "cipher/block/SBoxTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velk {

/// The S-box tables for which circuits were generated at build time.
enum class SBoxCircuitSet { Velk, Published };

/// The circuit set for `sboxes`, or none when no circuits exist for that table
/// (such a cipher runs the table path only).
std::optional<SBoxCircuitSet> circuitSetFor(const SBoxTable& sboxes);

/// One key's round keys for the bitsliced rounds: bit k of round r's 48-bit key as a
/// whole word of zeros or ones (mask[48 * r + k]), the same for every block.
struct BitslicedRoundKeys {
    std::array<std::uint64_t, 768> mask{};
};

BitslicedRoundKeys makeBitslicedRoundKeys(const DesSubkeys& subkeys);

/// One to three DES stages run back to back over every block (Triple DES without
/// the IP^-1 / IP pairs between stages, which cancel). keys[i] points at a
/// BitslicedRoundKeys::mask.
struct BitslicedJob {
    const std::uint64_t* keys[3] = {};
    bool decrypt[3] = {};
    int stages = 1;
    SBoxCircuitSet circuits = SBoxCircuitSet::Velk;
};

/// Runs the job over as many whole batches of `blocks` as the active path takes
/// (activeCipherPath()) and returns how many blocks it did: a multiple of the
/// batch width, 0 on the table path. The caller finishes the rest.
std::size_t runBitsliced(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t blocks);

/// Entry points of the four bitsliced builds; each runs `batches` batches of
/// its width (64, 128, 256, 512 blocks). `in` may equal `out`; no alignment needed.
void runBitslicedPortable(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t batches);
void runBitslicedSse2(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t batches);
void runBitslicedAvx2(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t batches);
void runBitslicedAvx512(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                        std::size_t batches);

} // namespace velk
