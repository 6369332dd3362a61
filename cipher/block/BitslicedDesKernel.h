#pragma once

// The bitsliced DES rounds, written once over a word type V that holds one bit of
// 64 x V::kLanes blocks. Included by one source file per instruction set; each
// instantiates it with a word type of its own (internal linkage), so code built
// for AVX2 never stands in for the portable build at link time.
//
// V provides: kLanes; load(const uint8_t*) and store(uint8_t*) of 8 x kLanes bytes
// (unaligned); broadcast(uint64_t); ^ & | ~ and their assignments; andNot(a, b) =
// ~a & b; shiftLeft<n>() and shiftRight<n>() within each 64-bit lane; kTernary,
// and where it is true ternary<f>(a, b, c): any function f of three words, bit
// (a << 2 | b << 1 | c) of f giving the result, which the S-boxes then use;
// optionally loadKey (see keyWord), kThreeOperand (see threeOperand) and
// interleaveLow / interleaveHigh (see transposeBytes).

#include "cipher/block/BitslicedDes.h"
#include "cipher/block/FipsTables.h"
#include "platform/secure/SecureZero.h"

#include <cstddef>
#include <cstdint>

namespace velk::bitsliced {

#include "DesSBoxCircuits.inc"

// Rows are blocks read as little-endian words, so FIPS bit k (1-based, bit 7 of
// byte 0 first) sits at bit position 8 * byte + 7 - bit; after the transpose that
// position is the index of the bit's slice.
constexpr int sliceOf(int fipsBit)
{
    return 8 * ((fipsBit - 1) / 8) + 7 - (fipsBit - 1) % 8;
}

// Slices of L and R (after IP) and the inverse of P, as plain arrays so that every
// index below is a compile-time constant.
struct Layout {
    int left[32];
    int right[32];
    int pInverse[32];
};

constexpr Layout makeLayout()
{
    Layout layout{};
    for (int i = 0; i < 32; ++i) {
        layout.left[i] = sliceOf(fips::kIp[i]);
        layout.right[i] = sliceOf(fips::kIp[32 + i]);
        layout.pInverse[fips::kP[i] - 1] = i;
    }
    return layout;
}

inline constexpr Layout kLayout = makeLayout();

// IP puts the even FIPS bits into L and the odd ones into R, each beside its
// partner, so L's slice i and R's slice i are the two slices of one pair (2k,
// 2k + 1): exchanging the halves is exchanging the slices of every pair, which
// transposeOut does as it reads them.
constexpr bool halvesArePairs()
{
    for (int i = 0; i < 32; ++i)
        if ((kLayout.left[i] ^ 1) != kLayout.right[i])
            return false;
    return true;
}
static_assert(halvesArePairs());

// One stage of the 64 x 64 transpose in every lane, on two rows held in
// registers: the high J bits of each 2J-bit group of `low` trade places with the
// low J bits of `high`.
template <int J, class V>
[[gnu::always_inline]] inline void transposeStage(V& low, V& high)
{
    constexpr std::uint64_t masks[] = {0x5555555555555555ull, 0x3333333333333333ull, 0x0F0F0F0F0F0F0F0Full,
                                       0x00FF00FF00FF00FFull, 0x0000FFFF0000FFFFull, 0x00000000FFFFFFFFull};
    constexpr int log = J == 1 ? 0 : J == 2 ? 1 : J == 4 ? 2 : J == 8 ? 3 : J == 16 ? 4 : 5;
    const V m = V::broadcast(masks[log]);
    V t = (low.template shiftRight<J>() ^ high) & m;
    high ^= t;
    low ^= t.template shiftLeft<J>();
}

// Transposes the 8 x 8 byte matrix of each 64-bit lane across r[0..7] (byte b of
// row i trades places with byte i of row b) with V's interleaving instructions,
// which work within 128-bit halves: three rounds gather byte b of the eight rows of
// one lane into one 64-bit element, the fourth puts the lanes back in their places.
// 32 instructions where the shift-and-mask stages take 72.
template <class V>
[[gnu::always_inline]] inline void transposeBytes(V* r)
{
    V a[4], b[4], c[4], d[4], e[4], f[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        a[j] = V::template interleaveLow<8>(r[2 * j], r[2 * j + 1]);
        b[j] = V::template interleaveHigh<8>(r[2 * j], r[2 * j + 1]);
    }
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j) {
        c[2 * j] = V::template interleaveLow<16>(a[2 * j], a[2 * j + 1]);
        c[2 * j + 1] = V::template interleaveHigh<16>(a[2 * j], a[2 * j + 1]);
        d[2 * j] = V::template interleaveLow<16>(b[2 * j], b[2 * j + 1]);
        d[2 * j + 1] = V::template interleaveHigh<16>(b[2 * j], b[2 * j + 1]);
    }
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j) {
        e[2 * j] = V::template interleaveLow<32>(c[j], c[j + 2]);
        e[2 * j + 1] = V::template interleaveHigh<32>(c[j], c[j + 2]);
        f[2 * j] = V::template interleaveLow<32>(d[j], d[j + 2]);
        f[2 * j + 1] = V::template interleaveHigh<32>(d[j], d[j + 2]);
    }
#pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
        r[2 * m] = V::template interleaveLow<64>(e[m], f[m]);
        r[2 * m + 1] = V::template interleaveHigh<64>(e[m], f[m]);
    }
}

// Three stages of the transpose over eight rows kept in registers, row i read from
// src + i * step and written to dst + i * step: the stages for row-index bits
// Stride, 2 Stride and 4 Stride. The six stages commute, so two passes (Stride 8,
// then 1, or the other way round) make the whole transpose with one load and one
// store per row and pass, instead of one per row and stage.
// With SwapPairs, rows 2i and 2i + 1 of src are read in each other's places.
template <int Stride, class V, bool SwapPairs = false>
[[gnu::always_inline]] inline void transposeGroup(const std::uint8_t* src, std::uint8_t* dst, std::size_t step)
{
    // Every loop here is unrolled on request, not left to the optimiser's
    // judgement: r must live in registers, and at -O2 (the programs' own build)
    // GCC keeps these loops and with them r in memory, at half the speed.
    V r[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r[i] = V::load(src + step * (SwapPairs ? i ^ 1 : i));
    if constexpr (Stride == 8 && requires { V::template interleaveLow<8>(r[0], r[1]); }) {
        // The three byte stages, with byte shuffles where V has them.
        transposeBytes(r);
    } else {
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            transposeStage<4 * Stride>(r[i], r[i + 4]);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) // rows 0, 1, 4, 5 with 2, 3, 6, 7
            transposeStage<2 * Stride>(r[(q & 1) | (q & 2) << 1], r[((q & 1) | (q & 2) << 1) + 2]);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) // rows 0, 2, 4, 6 with 1, 3, 5, 7
            transposeStage<Stride>(r[2 * q], r[2 * q + 1]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r[i].store(dst + step * i);
}

// Rows read from `in` (row r at in + sizeof(V) * r) into slices: slice p holds bit
// p of every row.
template <class V>
inline void transposeIn(const std::uint8_t* in, V* s)
{
    auto* slices = reinterpret_cast<std::uint8_t*>(s);
    for (int k = 0; k < 8; ++k)
        transposeGroup<8, V>(in + sizeof(V) * k, slices + sizeof(V) * k, 8 * sizeof(V));
    for (int g = 0; g < 8; ++g)
        transposeGroup<1, V>(slices + 8 * sizeof(V) * g, slices + 8 * sizeof(V) * g, sizeof(V));
}

// The inverse of transposeIn (the transpose is its own inverse). With
// SwappedHalves, the slices of L and R are read in each other's places.
template <class V, bool SwappedHalves = false>
inline void transposeOut(V* s, std::uint8_t* out)
{
    auto* slices = reinterpret_cast<std::uint8_t*>(s);
    for (int g = 0; g < 8; ++g)
        transposeGroup<1, V, SwappedHalves>(slices + 8 * sizeof(V) * g, slices + 8 * sizeof(V) * g, sizeof(V));
    for (int k = 0; k < 8; ++k)
        transposeGroup<8, V>(slices + sizeof(V) * k, out + sizeof(V) * k, 8 * sizeof(V));
}

// The round keys the rounds read (see BitslicedRoundKeys): the plain words for the
// three-input circuits, else the two-input circuits' words, each stored twice.
template <class V>
inline constexpr int kKeyStride = V::kTernary ? 1 : 2;

template <class V>
const std::uint64_t* roundKeysFor(const BitslicedRoundKeys& keys)
{
    return V::kTernary ? keys.mask.data() : keys.twoInputMask.data();
}

// One round-key word as a word of V: read whole where V has a load for it (SSE2,
// which has no one-instruction broadcast, then XORs it straight from memory),
// else broadcast from its first 64 bits.
template <class V>
[[gnu::always_inline]] inline V keyWord(const std::uint64_t* k)
{
    if constexpr (requires { V::loadKey(k); })
        return V::loadKey(k);
    else
        return V::broadcast(*k);
}

// Whether V's operations take three operands (AVX2), so that the circuits'
// order for such code applies.
template <class V>
constexpr bool threeOperand()
{
    if constexpr (requires { V::kThreeOperand; })
        return V::kThreeOperand;
    else
        return false;
}

// Every S-box circuit is inlined: one left as a call passes its operands through
// the stack. A whole round is one function (about 6 % fewer instructions than a
// function per box), except under AddressSanitizer, whose checks make a function
// of that size take a minute to compile; there each box is one.
#if defined(__SANITIZE_ADDRESS__)
#define VELK_FLATTEN_BOX [[gnu::flatten]]
#define VELK_FLATTEN_ROUND
#else
#define VELK_FLATTEN_BOX
#define VELK_FLATTEN_ROUND [[gnu::flatten]]
#endif

// One S-box of one round: six bits of the source half through E and the round
// key into box Box, its four outputs through P into the target half.
template <SBoxCircuitSet Set, int Box, bool IntoLeft, class V>
VELK_FLATTEN_BOX inline void applyBox(V* s, const std::uint64_t* key)
{
    constexpr const int* source = IntoLeft ? kLayout.right : kLayout.left;
    constexpr const int* target = IntoLeft ? kLayout.left : kLayout.right;
    constexpr int i0 = source[fips::kE[6 * Box + 0] - 1];
    constexpr int i1 = source[fips::kE[6 * Box + 1] - 1];
    constexpr int i2 = source[fips::kE[6 * Box + 2] - 1];
    constexpr int i3 = source[fips::kE[6 * Box + 3] - 1];
    constexpr int i4 = source[fips::kE[6 * Box + 4] - 1];
    constexpr int i5 = source[fips::kE[6 * Box + 5] - 1];
    constexpr int o0 = target[kLayout.pInverse[4 * Box + 0]];
    constexpr int o1 = target[kLayout.pInverse[4 * Box + 1]];
    constexpr int o2 = target[kLayout.pInverse[4 * Box + 2]];
    constexpr int o3 = target[kLayout.pInverse[4 * Box + 3]];
    constexpr int stride = kKeyStride<V>;
    const std::uint64_t* k = key + stride * 6 * Box;
    V a0 = s[i0] ^ keyWord<V>(k);
    V a1 = s[i1] ^ keyWord<V>(k + stride);
    V a2 = s[i2] ^ keyWord<V>(k + 2 * stride);
    V a3 = s[i3] ^ keyWord<V>(k + 3 * stride);
    V a4 = s[i4] ^ keyWord<V>(k + 4 * stride);
    V a5 = s[i5] ^ keyWord<V>(k + 5 * stride);
    if constexpr (V::kTernary) {
        if constexpr (Set == SBoxCircuitSet::Velk)
            applySBoxLut3Velk<Box>(a0, a1, a2, a3, a4, a5, s[o0], s[o1], s[o2], s[o3]);
        else
            applySBoxLut3Published<Box>(a0, a1, a2, a3, a4, a5, s[o0], s[o1], s[o2], s[o3]);
    } else if constexpr (threeOperand<V>()) {
        if constexpr (Set == SBoxCircuitSet::Velk)
            applySBoxThreeOperandVelk<Box>(a0, a1, a2, a3, a4, a5, s[o0], s[o1], s[o2], s[o3]);
        else
            applySBoxThreeOperandPublished<Box>(a0, a1, a2, a3, a4, a5, s[o0], s[o1], s[o2], s[o3]);
    } else if constexpr (Set == SBoxCircuitSet::Velk) {
        applySBoxVelk<Box>(a0, a1, a2, a3, a4, a5, s[o0], s[o1], s[o2], s[o3]);
    } else {
        applySBoxPublished<Box>(a0, a1, a2, a3, a4, a5, s[o0], s[o1], s[o2], s[o3]);
    }
}

// The order the boxes of a half round run in, one order for each half. The boxes
// of one half round are independent of each other, but each reads what six of the
// eight boxes of the half round before wrote. Run in the order 0..7, the first
// boxes of a half round wait for the last ones of the one before, and the
// processor idles at every half-round boundary (about 5 % of the AVX2 time and 7 %
// of the SSE2 time). In these orders each half round starts with a box that reads
// nothing the last two boxes before it wrote, and goes on with one that reads
// nothing the last box wrote.
inline constexpr int kBoxOrder[2][8] = {
    {4, 7, 1, 3, 5, 6, 0, 2}, // into the left half
    {0, 2, 1, 3, 5, 7, 6, 4}, // into the right half
};

// Whether box `reader` reads an output of box `writer` of the half round before.
constexpr bool readsOutputOf(int reader, int writer)
{
    for (int j = 0; j < 6; ++j)
        if ((fips::kP[fips::kE[6 * reader + j] - 1] - 1) / 4 == writer)
            return true;
    return false;
}

constexpr bool startsClearOf(const int* order, const int* before)
{
    return !readsOutputOf(order[0], before[6]) && !readsOutputOf(order[0], before[7]) &&
           !readsOutputOf(order[1], before[7]);
}

static_assert(startsClearOf(kBoxOrder[0], kBoxOrder[1]) && startsClearOf(kBoxOrder[1], kBoxOrder[0]));

// L ^= f(R, K) when IntoLeft, else R ^= f(L, K).
template <SBoxCircuitSet Set, bool IntoLeft, class V>
VELK_FLATTEN_ROUND inline void halfRound(V* s, const std::uint64_t* key)
{
    constexpr const int* order = kBoxOrder[IntoLeft ? 0 : 1];
    applyBox<Set, order[0], IntoLeft>(s, key);
    applyBox<Set, order[1], IntoLeft>(s, key);
    applyBox<Set, order[2], IntoLeft>(s, key);
    applyBox<Set, order[3], IntoLeft>(s, key);
    applyBox<Set, order[4], IntoLeft>(s, key);
    applyBox<Set, order[5], IntoLeft>(s, key);
    applyBox<Set, order[6], IntoLeft>(s, key);
    applyBox<Set, order[7], IntoLeft>(s, key);
}

// Sixteen rounds, the first one into the half in the L slices when IntoLeft. DES
// then exchanges the halves; here they stay where they are, and the next stage
// starts into the other half, as the exchange would have it. An odd number of
// stages thus ends with the halves in each other's places, which transposeOut
// undoes as it reads. (Exchanging 32 slice pairs in memory cost about 4 % of a
// batch: every store waits for the last round, and the next reads wait for them.)
template <SBoxCircuitSet Set, bool IntoLeft, class V>
inline void runStage(V* s, const BitslicedRoundKeys& roundKeys, bool decrypt)
{
    const std::uint64_t* keys = roundKeysFor<V>(roundKeys);
    constexpr int perRound = 48 * kKeyStride<V>;
    if (!decrypt) {
        for (int round = 0; round < 16; round += 2) {
            halfRound<Set, IntoLeft>(s, keys + perRound * round);
            halfRound<Set, !IntoLeft>(s, keys + perRound * (round + 1));
        }
    } else {
        for (int round = 15; round > 0; round -= 2) {
            halfRound<Set, IntoLeft>(s, keys + perRound * round);
            halfRound<Set, !IntoLeft>(s, keys + perRound * (round - 1));
        }
    }
}

// Asks for the cache lines of `bytes` bytes from p, to read or to write. The
// transpose reads a batch in eight strided sweeps, which the hardware prefetcher
// does not follow: left to it, a 16 MiB buffer ran 12 % slower on AVX2 than one
// in L2 when encrypted in place, and 18 % slower into a separate output buffer,
// whose lines are each read before they are written.
template <bool ForWriting>
inline void prefetchLines(const std::uint8_t* p, std::size_t bytes)
{
    for (std::size_t line = 0; line < bytes; line += 64)
        __builtin_prefetch(p + line, ForWriting ? 1 : 0, 3);
}

template <SBoxCircuitSet Set, class V>
inline void runBatches(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                       std::size_t batches)
{
    constexpr std::size_t rowBytes = 8 * V::kLanes;
    alignas(64) V s[64];
    constexpr std::size_t batchBytes = 64 * rowBytes;
    for (std::size_t batch = 0; batch < batches; ++batch) {
        if (batch + 1 < batches)
            prefetchLines<false>(in + batchBytes, batchBytes);
        if (out != in)
            prefetchLines<true>(out, batchBytes);
        transposeIn(in, s);
        for (int stage = 0; stage < job.stages; ++stage) {
            if (stage % 2 == 0)
                runStage<Set, true>(s, *job.keys[stage], job.decrypt[stage]);
            else
                runStage<Set, false>(s, *job.keys[stage], job.decrypt[stage]);
        }
        if (job.stages % 2 == 1)
            transposeOut<V, true>(s, out);
        else
            transposeOut<V, false>(s, out);
        in += batchBytes;
        out += batchBytes;
    }
    // The slices held the caller's plaintext.
    secureZero(s, sizeof s);
}

template <class V>
inline void run(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out, std::size_t batches)
{
    if (job.circuits == SBoxCircuitSet::Velk)
        runBatches<SBoxCircuitSet::Velk, V>(job, in, out, batches);
    else
        runBatches<SBoxCircuitSet::Published, V>(job, in, out, batches);
}

} // namespace velk::bitsliced
