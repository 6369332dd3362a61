#pragma once

// The bitsliced word over one plain uint64_t: 64 blocks a batch, any CPU. The
// portable rounds use it as it is; with Ternary it also works out any function of
// three words bit by bit, which lets the tests run the three-input circuits
// (otherwise AVX-512's alone) on every machine.
//
// Internal linkage on purpose, like every word type of the rounds (see
// BitslicedDesKernel.h): each source file that includes it gets its own.

#include <cstdint>
#include <cstring>

namespace velk {
namespace {

template <bool Ternary>
struct BitslicedWord64 {
    static constexpr int kLanes = 1;
    static constexpr bool kTernary = Ternary;
    std::uint64_t v;

    static BitslicedWord64 load(const std::uint8_t* p)
    {
        BitslicedWord64 w;
        std::memcpy(&w.v, p, 8);
        return w;
    }
    void store(std::uint8_t* p) const { std::memcpy(p, &v, 8); }
    static BitslicedWord64 broadcast(std::uint64_t x) { return {x}; }
    template <int N>
    BitslicedWord64 shiftLeft() const { return {v << N}; }
    template <int N>
    BitslicedWord64 shiftRight() const { return {v >> N}; }

    friend BitslicedWord64 operator^(BitslicedWord64 a, BitslicedWord64 b) { return {a.v ^ b.v}; }
    friend BitslicedWord64 operator&(BitslicedWord64 a, BitslicedWord64 b) { return {a.v & b.v}; }
    friend BitslicedWord64 operator|(BitslicedWord64 a, BitslicedWord64 b) { return {a.v | b.v}; }
    friend BitslicedWord64 operator~(BitslicedWord64 a) { return {~a.v}; }
    friend BitslicedWord64 andNot(BitslicedWord64 a, BitslicedWord64 b) { return {~a.v & b.v}; }
    BitslicedWord64& operator^=(BitslicedWord64 b) { v ^= b.v; return *this; }

    /// Bit (a << 2 | b << 1 | c) of F, as the AVX-512 ternary-logic instruction.
    template <int F>
    static BitslicedWord64 ternary(BitslicedWord64 a, BitslicedWord64 b, BitslicedWord64 c) requires Ternary
    {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i)
            if ((F >> i) & 1)
                r |= ((i & 4) ? a.v : ~a.v) & ((i & 2) ? b.v : ~b.v) & ((i & 1) ? c.v : ~c.v);
        return {r};
    }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "rows are read as little-endian words");

} // namespace
} // namespace velk
