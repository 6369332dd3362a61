// What the check value costs next to the cipher, on one core, chunk by chunk as
// the engine's workers meet them (256 KiB): DES and Triple DES encryption of a
// chunk, and the check value over it, its Poly1305 tag (version 2) and the earlier
// HMAC-SHA-256 (version 1). CheckValueShare alternates a Triple DES chunk and each
// tag over it and reports the processor time of the tag over the cipher's
// (tag/3des), so that both run under the same load.
#include "cipher/block/BlockCipher.h"
#include "cipher/file/CheckValue.h"
#include "cipher/file/WorkBuffer.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kChunk = velk::kWorkChunkBytes;

const std::uint8_t kKeyBytes[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98,
                                    0x76, 0x54, 0x32, 0x10, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67};
const std::uint8_t kSalt[velk::velf::kCheckSaltSize] = {};

std::vector<std::uint8_t> randomChunk()
{
    std::vector<std::uint8_t> chunk(kChunk);
    std::mt19937_64 random(42);
    for (auto& b : chunk)
        b = static_cast<std::uint8_t>(random());
    return chunk;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void cipherChunks(benchmark::State& state, std::uint32_t algorithm)
{
    auto cipher = velk::makeBlockCipher(algorithm, kKeyBytes);
    std::vector<std::uint8_t> chunk = randomChunk();
    for (auto _ : state) {
        cipher->encryptBlocks(chunk.data(), chunk.data(), kChunk / 8);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
    cipher->clear();
}

void DesChunk(benchmark::State& state) { cipherChunks(state, 0); }
void TripleDesChunk(benchmark::State& state) { cipherChunks(state, 1); }

void checkValueChunks(benchmark::State& state, std::uint8_t version)
{
    velk::CheckValue check(version, 1, kKeyBytes, kSalt);
    const std::vector<std::uint8_t> chunk = randomChunk();
    for (auto _ : state)
        check.addCipherBlocks(chunk.data(), kChunk);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
    if (!check.ready())
        state.SkipWithError("libcrypto could not set up the MAC");
}

void Poly1305Chunk(benchmark::State& state) { checkValueChunks(state, velk::velf::kCheckVersion); }
void HmacChunk(benchmark::State& state) { checkValueChunks(state, velk::velf::kCheckVersionHmac); }

void checkValueShare(benchmark::State& state, std::uint8_t version)
{
    auto cipher = velk::makeBlockCipher(1, kKeyBytes);
    velk::CheckValue check(version, 1, kKeyBytes, kSalt);
    std::vector<std::uint8_t> chunk = randomChunk();
    double cipherSeconds = 0;
    double checkSeconds = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        cipher->encryptBlocks(chunk.data(), chunk.data(), kChunk / 8);
        const double ciphered = threadSeconds();
        check.addCipherBlocks(chunk.data(), kChunk);
        checkSeconds += threadSeconds() - ciphered;
        cipherSeconds += ciphered - start;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
    state.counters["tag/3des"] = checkSeconds / cipherSeconds;
    cipher->clear();
}

void Poly1305Share(benchmark::State& state) { checkValueShare(state, velk::velf::kCheckVersion); }
void HmacShare(benchmark::State& state) { checkValueShare(state, velk::velf::kCheckVersionHmac); }

BENCHMARK(DesChunk);
BENCHMARK(TripleDesChunk);
BENCHMARK(Poly1305Chunk);
BENCHMARK(HmacChunk);
BENCHMARK(Poly1305Share)->MinTime(2.0);
BENCHMARK(HmacShare)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
