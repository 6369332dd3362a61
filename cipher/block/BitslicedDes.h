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
/// whole word of zeros or ones, the same for every block. Made once per key, so
/// that a call over a few batches (the file cipher's 4 KiB slices) pays nothing
/// for them.
struct BitslicedRoundKeys {
    /// For the three-input circuits: word 48 * r + k.
    std::array<std::uint64_t, 768> mask{};
    /// For the two-input circuits, which take some inputs complemented (see
    /// DesSBoxCircuits.inc): the same words, those inputs' complemented, each
    /// stored twice (2 * (48 * r + k) and the next), so that one aligned 128-bit
    /// load reads a whole SSE2 word.
    alignas(16) std::array<std::uint64_t, 2 * 768> twoInputMask{};
};

BitslicedRoundKeys makeBitslicedRoundKeys(const DesSubkeys& subkeys, SBoxCircuitSet circuits);

/// Wipes `keys` and leaves the all-zero key's words in them, which carry nothing
/// of the key: so a wiped cipher still acts as the zero key on every path (the
/// zero key's two-input words are not all zero, since some inputs are taken
/// complemented).
void wipeBitslicedRoundKeys(BitslicedRoundKeys& keys, SBoxCircuitSet circuits);

/// One to three DES stages run back to back over every block (Triple DES without
/// the IP^-1 / IP pairs between stages, which cancel).
struct BitslicedJob {
    const BitslicedRoundKeys* keys[3] = {};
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
