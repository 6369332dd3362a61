// The three-input circuits and the rounds as they run them (the plain round-key
// words, no input taken complemented), which only AVX-512 machines execute: here
// over a 64-block word whose three-input function is worked out bit by bit, so
// that every machine checks them against the oracle.

#include "BitDesOracle.h"
#include "CipherTestData.h"

#include "cipher/block/BitslicedDesKernel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velk {
namespace {

struct Word64Ternary {
    static constexpr int kLanes = 1;
    static constexpr bool kTernary = true;
    std::uint64_t v;

    static Word64Ternary load(const std::uint8_t* p)
    {
        Word64Ternary w;
        std::memcpy(&w.v, p, 8);
        return w;
    }
    void store(std::uint8_t* p) const { std::memcpy(p, &v, 8); }
    static Word64Ternary broadcast(std::uint64_t x) { return {x}; }
    template <int N>
    Word64Ternary shiftLeft() const { return {v << N}; }
    template <int N>
    Word64Ternary shiftRight() const { return {v >> N}; }

    friend Word64Ternary operator^(Word64Ternary a, Word64Ternary b) { return {a.v ^ b.v}; }
    friend Word64Ternary operator&(Word64Ternary a, Word64Ternary b) { return {a.v & b.v}; }
    friend Word64Ternary operator|(Word64Ternary a, Word64Ternary b) { return {a.v | b.v}; }
    friend Word64Ternary operator~(Word64Ternary a) { return {~a.v}; }
    friend Word64Ternary andNot(Word64Ternary a, Word64Ternary b) { return {~a.v & b.v}; }
    Word64Ternary& operator^=(Word64Ternary b) { v ^= b.v; return *this; }

    /// Bit (a << 2 | b << 1 | c) of F, as the AVX-512 ternary-logic instruction.
    template <int F>
    static Word64Ternary ternary(Word64Ternary a, Word64Ternary b, Word64Ternary c)
    {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i)
            if ((F >> i) & 1)
                r |= ((i & 4) ? a.v : ~a.v) & ((i & 2) ? b.v : ~b.v) & ((i & 1) ? c.v : ~c.v);
        return {r};
    }
};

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
    bitsliced::run<Word64Ternary>(job, in.data(), out.data(), in.size() / 512);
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
