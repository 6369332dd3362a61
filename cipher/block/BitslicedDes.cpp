/*
 * Expands DES subkeys into whole-word masks and sends bulk blocks to the bitsliced build of the
 * active cipher path. The circuit set found for an S-box table must also be the one its round keys
 * are made with and the job names, since each set complements different inputs. Blocks short of a
 * full batch stay untouched for the caller.
 */
#include "cipher/block/BitslicedDes.h"

#include "cipher/block/CipherPath.h"
#include "platform/secure/SecureZero.h"

namespace velk {

namespace bitsliced {
// For kComplementedInputs*; the circuits themselves are only instantiated by the
// kernels.
#include "DesSBoxCircuits.inc"
} // namespace bitsliced

std::optional<SBoxCircuitSet> circuitSetFor(const SBoxTable& sboxes)
{
    if (sboxes == velkSBoxes())
        return SBoxCircuitSet::Velk;
    if (sboxes == publishedSBoxes())
        return SBoxCircuitSet::Published;
    return std::nullopt;
}

BitslicedRoundKeys makeBitslicedRoundKeys(const DesSubkeys& subkeys, SBoxCircuitSet circuits)
{
    const std::uint8_t* complemented = circuits == SBoxCircuitSet::Velk ? bitsliced::kComplementedInputsVelk
                                                                        : bitsliced::kComplementedInputsPublished;
    BitslicedRoundKeys keys;
    for (int round = 0; round < 16; ++round)
        for (int box = 0; box < 8; ++box)
            for (int bit = 0; bit < 6; ++bit) {
                // Round 1, box 2, bit 3 gives k = 48 + 12 + 3 = 63, stored twice at
                // twoInputMask[126] and [127].
                const int k = 48 * round + 6 * box + bit;
                const bool set = (subkeys.chunk[8 * round + box] >> (5 - bit)) & 1;
                keys.mask[k] = set ? ~std::uint64_t{0} : 0;
                // Bit 0 is the top of the six key bits but the lowest bit of the complement mask,
                // hence the opposite shifts. A clear key bit on a complemented input becomes all
                // ones, a set one zero.
                const bool flip = (complemented[box] >> bit) & 1;
                keys.twoInputMask[2 * k] = keys.twoInputMask[2 * k + 1] = set != flip ? ~std::uint64_t{0} : 0;
            }
    return keys;
}

void wipeBitslicedRoundKeys(BitslicedRoundKeys& keys, SBoxCircuitSet circuits)
{
    secureZeroObject(keys);
    keys = makeBitslicedRoundKeys(DesSubkeys{}, circuits);
}

std::size_t runBitsliced(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t blocks)
{
    std::size_t width = 0;
    void (*run)(const BitslicedJob&, const std::uint8_t*, std::uint8_t*, std::size_t) = nullptr;
    switch (activeCipherPath()) {
    case CipherPath::Avx512:
        width = 512;
        run = runBitslicedAvx512;
        break;
    case CipherPath::Avx2:
        width = 256;
        run = runBitslicedAvx2;
        break;
    case CipherPath::Sse2:
        width = 128;
        run = runBitslicedSse2;
        break;
    case CipherPath::Portable:
        width = 64;
        run = runBitslicedPortable;
        break;
    case CipherPath::Auto:
    case CipherPath::Table:
        return 0;
    }
    // With 1000 blocks at width 256, three batches run and 768 is returned, leaving 232.
    std::size_t batches = blocks / width;
    if (batches > 0)
        run(job, in, out, batches);
    return batches * width;
}

} // namespace velk
