#include "cipher/block/BitslicedDes.h"

#include "cipher/block/CipherPath.h"

namespace velk {

std::optional<SBoxCircuitSet> circuitSetFor(const SBoxTable& sboxes)
{
    if (sboxes == velkSBoxes())
        return SBoxCircuitSet::Velk;
    if (sboxes == publishedSBoxes())
        return SBoxCircuitSet::Published;
    return std::nullopt;
}

BitslicedRoundKeys makeBitslicedRoundKeys(const DesSubkeys& subkeys)
{
    BitslicedRoundKeys keys;
    for (int round = 0; round < 16; ++round)
        for (int box = 0; box < 8; ++box)
            for (int bit = 0; bit < 6; ++bit) {
                bool set = (subkeys.chunk[8 * round + box] >> (5 - bit)) & 1;
                keys.mask[48 * round + 6 * box + bit] = set ? ~std::uint64_t{0} : 0;
            }
    return keys;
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
    std::size_t batches = blocks / width;
    if (batches > 0)
        run(job, in, out, batches);
    return batches * width;
}

} // namespace velk
