// The bitsliced rounds over AVX2 registers: 256 blocks a batch. Built with AVX2
// code generation (see CMakeLists.txt) and only called when the CPU has AVX2.

#include "cipher/block/BitslicedDesKernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace velk {

#if defined(__AVX2__)

namespace {

struct Word256 {
    static constexpr int kLanes = 4;
    static constexpr bool kTernary = false;
    static constexpr bool kThreeOperand = true;
    __m256i v;

    static Word256 load(const std::uint8_t* p)
    {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
    void store(std::uint8_t* p) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Word256 broadcast(std::uint64_t x) { return {_mm256_set1_epi64x(static_cast<long long>(x))}; }
    // Shifts share two ports with the transpose's byte shuffles; an add, which
    // doubles, runs on any of four (the transpose about 2.5 % faster).
    template <int N>
    Word256 shiftLeft() const
    {
        if constexpr (N == 1)
            return {_mm256_add_epi64(v, v)};
        else
            return {_mm256_slli_epi64(v, N)};
    }
    template <int N>
    Word256 shiftRight() const { return {_mm256_srli_epi64(v, N)}; }

    friend Word256 operator^(Word256 a, Word256 b) { return {_mm256_xor_si256(a.v, b.v)}; }
    friend Word256 operator&(Word256 a, Word256 b) { return {_mm256_and_si256(a.v, b.v)}; }
    friend Word256 operator|(Word256 a, Word256 b) { return {_mm256_or_si256(a.v, b.v)}; }
    friend Word256 operator~(Word256 a) { return {_mm256_xor_si256(a.v, _mm256_set1_epi32(-1))}; }
    friend Word256 andNot(Word256 a, Word256 b) { return {_mm256_andnot_si256(a.v, b.v)}; }
    Word256& operator^=(Word256 b) { v = _mm256_xor_si256(v, b.v); return *this; }

    // Interleaves the low (high) halves of a and b in elements of Bits bits (within each 128-bit half, as those instructions work).
    template <int Bits>
    static Word256 interleaveLow(Word256 a, Word256 b)
    {
        if constexpr (Bits == 8) return {_mm256_unpacklo_epi8(a.v, b.v)};
        else if constexpr (Bits == 16) return {_mm256_unpacklo_epi16(a.v, b.v)};
        else if constexpr (Bits == 32) return {_mm256_unpacklo_epi32(a.v, b.v)};
        else return {_mm256_unpacklo_epi64(a.v, b.v)};
    }
    template <int Bits>
    static Word256 interleaveHigh(Word256 a, Word256 b)
    {
        if constexpr (Bits == 8) return {_mm256_unpackhi_epi8(a.v, b.v)};
        else if constexpr (Bits == 16) return {_mm256_unpackhi_epi16(a.v, b.v)};
        else if constexpr (Bits == 32) return {_mm256_unpackhi_epi32(a.v, b.v)};
        else return {_mm256_unpackhi_epi64(a.v, b.v)};
    }
};

} // namespace

void runBitslicedAvx2(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t batches)
{
    bitsliced::run<Word256>(job, in, out, batches);
}

#else

// Built without AVX2 code generation: the path is never chosen on such a build.
void runBitslicedAvx2(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t batches)
{
    for (std::size_t i = 0; i < 4 * batches; ++i)
        runBitslicedPortable(job, in + 512 * i, out + 512 * i, 1);
}

#endif

} // namespace velk
