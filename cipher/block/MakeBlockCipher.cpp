/*
 * Chooses the cipher by number: 0 gives single DES, and every other value falls through to Triple
 * DES.
 */
#include "cipher/block/BlockCipher.h"

#include "cipher/block/DesCipher.h"
#include "cipher/block/TripleDesCipher.h"

namespace velk {

std::unique_ptr<BlockCipher> makeBlockCipher(std::uint32_t algorithm, const std::uint8_t keyBytes[24])
{
    if (algorithm == 0)
        return std::make_unique<DesCipher>(keyBytes);
    return std::make_unique<TripleDesCipher>(keyBytes);
}

} // namespace velk
