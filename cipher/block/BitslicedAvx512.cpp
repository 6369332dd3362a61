// The bitsliced rounds over AVX-512 registers: 512 blocks a batch. Built with
// AVX-512 code generation (see CMakeLists.txt) and only called when the CPU has
// AVX-512F. Beside the width, the 32 registers keep an S-box circuit's temporaries
// out of memory, and the S-boxes run as circuits of three-input gates, each one
// ternary-logic instruction: about half the instructions of two-input gates.

#include "cipher/block/BitslicedDesKernel.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 shift and andnot intrinsics pass an undefined vector as the
// unused merge source and then warn about it wherever they are inlined.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#endif

namespace velk {

#if defined(__AVX512F__)

namespace {

struct Word512 {
    static constexpr int kLanes = 8;
    static constexpr bool kTernary = true;
    __m512i v;

    static Word512 load(const std::uint8_t* p) { return {_mm512_loadu_si512(p)}; }
    void store(std::uint8_t* p) const { _mm512_storeu_si512(p, v); }
    static Word512 broadcast(std::uint64_t x) { return {_mm512_set1_epi64(static_cast<long long>(x))}; }
    template <int N>
    Word512 shiftLeft() const { return {_mm512_slli_epi64(v, N)}; }
    template <int N>
    Word512 shiftRight() const { return {_mm512_srli_epi64(v, N)}; }

    friend Word512 operator^(Word512 a, Word512 b) { return {_mm512_xor_si512(a.v, b.v)}; }
    friend Word512 operator&(Word512 a, Word512 b) { return {_mm512_and_si512(a.v, b.v)}; }
    friend Word512 operator|(Word512 a, Word512 b) { return {_mm512_or_si512(a.v, b.v)}; }
    // 0x55 is the truth table of "not the third input".
    friend Word512 operator~(Word512 a) { return {_mm512_ternarylogic_epi64(a.v, a.v, a.v, 0x55)}; }
    friend Word512 andNot(Word512 a, Word512 b) { return {_mm512_andnot_si512(a.v, b.v)}; }
    template <int F>
    static Word512 ternary(Word512 a, Word512 b, Word512 c) { return {_mm512_ternarylogic_epi64(a.v, b.v, c.v, F)}; }
    Word512& operator^=(Word512 b) { v = _mm512_xor_si512(v, b.v); return *this; }
};

} // namespace

void runBitslicedAvx512(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                        std::size_t batches)
{
    bitsliced::run<Word512>(job, in, out, batches);
}

#else

// Built without AVX-512 code generation: the path is never chosen on such a build.
void runBitslicedAvx512(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                        std::size_t batches)
{
    for (std::size_t i = 0; i < 8 * batches; ++i)
        runBitslicedPortable(job, in + 512 * i, out + 512 * i, 1);
}

#endif

} // namespace velk
