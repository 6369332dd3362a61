// The bitsliced rounds over SSE2 registers: 128 blocks a batch.

#include "cipher/block/BitslicedDesKernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

namespace velk {

#if defined(__SSE2__)

namespace {

// Stands in for the rounds' word type with two independent 64-bit lanes, so each of the 128 bit
// positions belongs to a different block. kTernary is false because SSE2 has no three-input logic
// instruction, and accordingly there is no ternary() here as there is in BitslicedWord64<true>.
struct Word128 {
    static constexpr int kLanes = 2;
    static constexpr bool kTernary = false;
    __m128i v;

    /// A round-key word stored twice (BitslicedRoundKeys::twoInputMask), aligned.
    static Word128 loadKey(const std::uint64_t* k) { return {_mm_load_si128(reinterpret_cast<const __m128i*>(k))}; }

    // Callers may pass buffers of any alignment, so data rows need the unaligned load and store;
    // the aligned forms fault on an address that is not a multiple of 16.
    static Word128 load(const std::uint8_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
    void store(std::uint8_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Word128 broadcast(std::uint64_t x) { return {_mm_set1_epi64x(static_cast<long long>(x))}; }
    // Shifts each 64-bit lane on its own: bits pushed out of the low lane are dropped and do not
    // enter the high one.
    template <int N>
    Word128 shiftLeft() const { return {_mm_slli_epi64(v, N)}; }
    template <int N>
    Word128 shiftRight() const { return {_mm_srli_epi64(v, N)}; }

    friend Word128 operator^(Word128 a, Word128 b) { return {_mm_xor_si128(a.v, b.v)}; }
    friend Word128 operator&(Word128 a, Word128 b) { return {_mm_and_si128(a.v, b.v)}; }
    friend Word128 operator|(Word128 a, Word128 b) { return {_mm_or_si128(a.v, b.v)}; }
    // SSE2 has no NOT instruction, so the complement is an XOR with all ones.
    friend Word128 operator~(Word128 a) { return {_mm_xor_si128(a.v, _mm_set1_epi32(-1))}; }
    // The first operand is the complemented one, as in BitslicedWord64: a = 1100 and b = 1010 give
    // 0010, while swapping them would give 0100.
    friend Word128 andNot(Word128 a, Word128 b) { return {_mm_andnot_si128(a.v, b.v)}; }
    Word128& operator^=(Word128 b) { v = _mm_xor_si128(v, b.v); return *this; }

    // Interleaves the low (high) halves of a and b in elements of Bits bits.
    template <int Bits>
    static Word128 interleaveLow(Word128 a, Word128 b)
    {
        // With Bits = 8 the result is a0 b0 a1 b1 up to a7 b7. Any width other than 8, 16 or 32
        // takes the 64-bit form, which pairs the low lanes of a and b.
        if constexpr (Bits == 8) return {_mm_unpacklo_epi8(a.v, b.v)};
        else if constexpr (Bits == 16) return {_mm_unpacklo_epi16(a.v, b.v)};
        else if constexpr (Bits == 32) return {_mm_unpacklo_epi32(a.v, b.v)};
        else return {_mm_unpacklo_epi64(a.v, b.v)};
    }
    template <int Bits>
    static Word128 interleaveHigh(Word128 a, Word128 b)
    {
        if constexpr (Bits == 8) return {_mm_unpackhi_epi8(a.v, b.v)};
        else if constexpr (Bits == 16) return {_mm_unpackhi_epi16(a.v, b.v)};
        else if constexpr (Bits == 32) return {_mm_unpackhi_epi32(a.v, b.v)};
        else return {_mm_unpackhi_epi64(a.v, b.v)};
    }
};

} // namespace

void runBitslicedSse2(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t batches)
{
    bitsliced::run<Word128>(job, in, out, batches);
}

#else

// Not an x86 build: the path is never chosen (cipherPathSupported says no).
void runBitslicedSse2(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t batches)
{
    // One 128-block batch is 1024 bytes, so it becomes two portable batches of 64 blocks, 512
    // bytes each.
    for (std::size_t i = 0; i < 2 * batches; ++i)
        runBitslicedPortable(job, in + 512 * i, out + 512 * i, 1);
}

#endif

} // namespace velk
