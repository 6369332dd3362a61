// The bitsliced rounds over plain 64-bit words: 64 blocks a batch, any CPU.

#include "cipher/block/BitslicedDesKernel.h"
#include "cipher/block/BitslicedWord64.h"

namespace velk {

void runBitslicedPortable(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t batches)
{
    bitsliced::run<BitslicedWord64<false>>(job, in, out, batches);
}

} // namespace velk
