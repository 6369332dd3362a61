// The three-input circuits and the rounds as they run them (the plain round-key
// words, no input taken complemented), which only AVX-512 machines execute: here
// over the portable word with its three-input function worked out bit by bit
// (BitslicedWord64<true>), so that every machine checks them against the oracle.

#include "BitDesOracle.h"
#include "CipherTestData.h"

#include "cipher/block/BitslicedDesKernel.h"
#include "cipher/block/BitslicedWord64.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the ciphers hand the rounds, for DES (key bytes 0-7) or Triple DES.
Bytes runThreeInputRounds(const Bytes& in, const Bytes& key, bool triple, bool decrypt, const SBoxTable& sboxes)
{
    const SBoxCircuitSet set = *circuitSetFor(sboxes);
    BitslicedRoundKeys keys[3];
    for (int i = 0; i < (triple ? 3 : 1); ++i)
        keys[i] = makeBitslicedRoundKeys(computeDesSubkeys(key.data() + 8 * i), set);
    BitslicedJob job;
    job.circuits = set;
    if (triple) {
        job.stages = 3;
        job.keys[0] = &keys[decrypt ? 2 : 0];
        job.keys[1] = &keys[1];
        job.keys[2] = &keys[decrypt ? 0 : 2];
        job.decrypt[0] = job.decrypt[2] = decrypt;
        job.decrypt[1] = !decrypt;
    } else {
        job.keys[0] = &keys[0];
        job.decrypt[0] = decrypt;
    }
    Bytes out(in.size());
    bitsliced::run<BitslicedWord64<true>>(job, in.data(), out.data(), in.size() / 512);
    return out;
}

TEST(ThreeInputRounds, MatchTheOracleForBothTablesBothDirectionsAndBothCiphers)
{
    test::RandomBytes random(22);
    for (const SBoxTable* sboxes : {&velkSBoxes(), &publishedSBoxes()})
        for (bool triple : {false, true})
            for (bool decrypt : {false, true}) {
                SCOPED_TRACE(::testing::Message() << (sboxes == &velkSBoxes() ? "VELK" : "published") << " "
                                                  << (triple ? "3DES" : "DES") << (decrypt ? " decrypt" : " encrypt"));
                const Bytes key = random.next(24), data = random.next(3 * 512);
                EXPECT_EQ(runThreeInputRounds(data, key, triple, decrypt, *sboxes),
                          oracle::runBlocks(data, key, triple, decrypt, *sboxes));
            }
}

} // namespace
} // namespace velk
