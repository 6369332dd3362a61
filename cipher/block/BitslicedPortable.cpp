// The bitsliced rounds over plain 64-bit words: 64 blocks a batch, any CPU.

#include "cipher/block/BitslicedDesKernel.h"

#include <cstring>

namespace velk {

namespace {

struct Word64 {
    static constexpr int kLanes = 1;
    static constexpr bool kTernary = false;
    std::uint64_t v;

    static Word64 load(const std::uint8_t* p)
    {
        Word64 w;
        std::memcpy(&w.v, p, 8);
        return w;
    }
    void store(std::uint8_t* p) const { std::memcpy(p, &v, 8); }
    static Word64 broadcast(std::uint64_t x) { return {x}; }
    template <int N>
    Word64 shiftLeft() const { return {v << N}; }
    template <int N>
    Word64 shiftRight() const { return {v >> N}; }

    friend Word64 operator^(Word64 a, Word64 b) { return {a.v ^ b.v}; }
    friend Word64 operator&(Word64 a, Word64 b) { return {a.v & b.v}; }
    friend Word64 operator|(Word64 a, Word64 b) { return {a.v | b.v}; }
    friend Word64 operator~(Word64 a) { return {~a.v}; }
    friend Word64 andNot(Word64 a, Word64 b) { return {~a.v & b.v}; }
    Word64& operator^=(Word64 b) { v ^= b.v; return *this; }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "rows are read as little-endian words");

} // namespace

void runBitslicedPortable(const BitslicedJob& job, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t batches)
{
    bitsliced::run<Word64>(job, in, out, batches);
}

} // namespace velk
