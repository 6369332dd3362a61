// VELK's DES and Triple DES against OpenSSL's libcrypto on one core, over the same
// 16 MiB buffer, in one run; prints the throughput ratios at the end.
// The bitsliced paths are also set against john's bitsliced descrypt, run in the same
// process's run on one thread (bench/block/setup.sh installs it): a descrypt crypt is
// 25 DES encryptions of one 8-byte block, so crypts per second x 200 are its bytes per
// core-second. Goals: SSE2 at least 1.0 of john, AVX2 at least 1.8. Each side counts
// with its best of several runs (john twice, each path three times).
// Each path's Triple DES also runs in the file cipher's 4 KiB calls, to show what a
// call costs beyond its blocks. Last, each path's DES time is split into rounds and
// transposes (see printWhereDesTimeGoes).

// OpenSSL 3 deprecates the DES_* calls; they are still the plain ECB yardstick.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "cipher/block/BlockCipher.h"
#include "cipher/block/CipherPath.h"

#include <benchmark/benchmark.h>
#include <openssl/des.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = 16u << 20;
constexpr std::size_t kBlocks = kBufferBytes / 8;

std::vector<std::uint8_t>& buffer()
{
    static std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> v(kBufferBytes);
        std::mt19937_64 random(42);
        for (auto& b : v)
            b = static_cast<std::uint8_t>(random());
        return v;
    }();
    return data;
}

const std::uint8_t kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x23, 0x45, 0x67, 0x89,
                               0xAB, 0xCD, 0xEF, 0x01, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23};

void velkCipher(benchmark::State& state, std::uint32_t algorithm)
{
    velk::setCipherPath(velk::CipherPath::Auto);
    auto cipher = velk::makeBlockCipher(algorithm, kKey);
    std::uint8_t* data = buffer().data();
    for (auto _ : state) {
        cipher->encryptBlocks(data, data, kBlocks);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBufferBytes);
}

void VelkDes(benchmark::State& state)
{
    velkCipher(state, 0);
}

void VelkTripleDes(benchmark::State& state)
{
    velkCipher(state, 1);
}

// The file cipher's calls: one slice at a time (kWorkSliceBytes in
// cipher/file/WorkBuffer.h), so that what a call costs beyond its blocks shows.
constexpr std::size_t kSliceBytes = 4 * 1024;

// One formulation forced, to follow each step of the work; the buffer in one call,
// or in calls of sliceBytes.
void velkOnPath(benchmark::State& state, std::uint32_t algorithm, velk::CipherPath path, std::size_t sliceBytes)
{
    velk::setCipherPath(path);
    auto cipher = velk::makeBlockCipher(algorithm, kKey);
    std::uint8_t* data = buffer().data();
    for (auto _ : state) {
        for (std::size_t at = 0; at < kBufferBytes; at += sliceBytes)
            cipher->encryptBlocks(data + at, data + at, sliceBytes / 8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBufferBytes);
    velk::setCipherPath(velk::CipherPath::Auto);
}

void OpenSslDes(benchmark::State& state)
{
    DES_key_schedule ks;
    DES_cblock k;
    std::memcpy(k, kKey, 8);
    DES_set_key_unchecked(&k, &ks);
    std::uint8_t* data = buffer().data();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlocks; ++i) {
            auto* block = reinterpret_cast<DES_cblock*>(data + 8 * i);
            DES_ecb_encrypt(block, block, &ks, DES_ENCRYPT);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBufferBytes);
}

void OpenSslTripleDes(benchmark::State& state)
{
    DES_key_schedule ks[3];
    for (int i = 0; i < 3; ++i) {
        DES_cblock k;
        std::memcpy(k, kKey + 8 * i, 8);
        DES_set_key_unchecked(&k, &ks[i]);
    }
    std::uint8_t* data = buffer().data();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlocks; ++i) {
            auto* block = reinterpret_cast<DES_cblock*>(data + 8 * i);
            DES_ecb3_encrypt(block, block, &ks[0], &ks[1], &ks[2], DES_ENCRYPT);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBufferBytes);
}

// john's "Many salts" rate of descrypt in crypts per CPU second ("c/s virtual"): the
// bitsliced rounds with the key setup spread over many hashes, as near to bulk DES
// as its self-test gets. None when john is missing or says something else.
std::optional<double> johnDescryptCryptsPerCpuSecond(std::string& report)
{
    FILE* pipe = popen("OMP_NUM_THREADS=1 PATH=\"$PATH:/usr/sbin\" john --test=5 --format=descrypt 2>&1", "r");
    if (!pipe)
        return std::nullopt;
    std::optional<double> rate;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        report += line;
        const char* many = std::strstr(line, "Many salts:");
        const char* real = std::strstr(line, "c/s real,");
        if (!many || !real)
            continue;
        char* end = nullptr;
        double value = std::strtod(real + std::strlen("c/s real,"), &end);
        if (end && *end == 'K')
            value *= 1e3;
        else if (end && *end == 'M')
            value *= 1e6;
        if (value > 0)
            rate = value;
    }
    if (pclose(pipe) != 0)
        return std::nullopt;
    return rate;
}

BENCHMARK(VelkDes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(OpenSslDes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(VelkTripleDes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(OpenSslTripleDes)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each benchmark's bytes per second so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            // A repeated benchmark counts with its best repetition ("max").
            const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "max";
            if (run.run_type == Run::RT_Iteration || best)
                m_rates[run.run_name.function_name] = std::max(m_rates[run.run_name.function_name], it->second.value);
        }
    }

    /// VELK's DES per core-second on each bitsliced path over john's descrypt.
    void printJohnRatios(double johnCryptsPerSecond) const
    {
        const double johnBytes = johnCryptsPerSecond * 25 * 8;
        std::printf("\n%-16s %12s %12s %8s %6s\n", "DES path", "VELK MB/s", "john MB/s", "ratio", "goal");
        const std::pair<const char*, double> goals[] = {{"Sse2", 1.0}, {"Avx2", 1.8}, {"Avx512", 0}};
        for (const auto& [path, goal] : goals) {
            auto v = m_rates.find(std::string("VelkDes/") + path);
            if (v == m_rates.end())
                continue;
            std::printf("%-16s %12.1f %12.1f %8.2f %6s\n", path, v->second / 1e6, johnBytes / 1e6,
                        v->second / johnBytes, goal > 0 ? (goal == 1.0 ? "1.0" : "1.8") : "-");
        }
    }

    /// Splits each path's DES time into its sixteen rounds and the transposes in and
    /// out. Triple DES in one call is the same transposes around three stages of
    /// rounds, so a stage of rounds takes (1 / TripleDES - 1 / DES) / 2 seconds a
    /// byte, and the transposes take the rest of DES's time. descrypt keeps its
    /// blocks bitsliced from one encryption to the next and never transposes, so
    /// "rounds" is the figure that compares like with like. Derived from two timed
    /// rates, it carries the noise of both. Without john's figure (none), the
    /// column over john stays empty.
    void printWhereDesTimeGoes(std::optional<double> johnCryptsPerSecond) const
    {
        std::printf("\n%-16s %12s %12s %12s\n", "DES path", "rounds MB/s", "over john", "transposes");
        for (const char* path : {"Sse2", "Avx2", "Avx512"}) {
            auto des = m_rates.find(std::string("VelkDes/") + path);
            auto tdes = m_rates.find(std::string("VelkTripleDes/") + path);
            if (des == m_rates.end() || tdes == m_rates.end() || des->second <= 0 || tdes->second <= 0)
                continue;
            const double desSeconds = 1 / des->second;
            const double stageSeconds = (1 / tdes->second - desSeconds) / 2;
            const double transposeSeconds = desSeconds - stageSeconds;
            if (stageSeconds <= 0 || transposeSeconds < 0) {
                std::printf("%-16s %12s %12s %12s\n", path, "-", "-", "-"); // a run too noisy to split
                continue;
            }
            std::string overJohn = "-";
            if (johnCryptsPerSecond) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", 1 / stageSeconds / (*johnCryptsPerSecond * 25 * 8));
                overJohn = text;
            }
            std::printf("%-16s %12.1f %12s %11.0f%%\n", path, 1 / stageSeconds / 1e6, overJohn.c_str(),
                        100 * transposeSeconds / desSeconds);
        }
    }

    void printRatios() const
    {
        std::printf("\n%-16s %12s %12s %8s\n", "cipher", "VELK MB/s", "OpenSSL MB/s", "ratio");
        printRatio("DES", "VelkDes", "OpenSslDes");
        printRatio("Triple DES", "VelkTripleDes", "OpenSslTripleDes");
        std::printf("\n%-16s %12s %12s %8s\n", "Triple DES path", "4 KiB calls", "one call", "ratio");
        for (const char* path : {"Portable", "Sse2", "Avx2", "Avx512"})
            printRatio(path, std::string("VelkTripleDesSlices/") + path, std::string("VelkTripleDes/") + path);
    }

private:
    void printRatio(const char* label, const std::string& velk, const std::string& openssl) const
    {
        auto v = m_rates.find(velk);
        auto o = m_rates.find(openssl);
        if (v == m_rates.end() || o == m_rates.end() || o->second <= 0)
            return;
        std::printf("%-16s %12.1f %12.1f %8.2f\n", label, v->second / 1e6, o->second / 1e6,
                    v->second / o->second);
    }

    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    buffer();
    // john alone, before VELK's runs and again after them: on a machine shared with
    // other work each side counts with its best, so a busy moment does not decide
    // the ratio.
    std::string johnReport;
    std::optional<double> john = johnDescryptCryptsPerCpuSecond(johnReport);
    const std::pair<velk::CipherPath, const char*> paths[] = {
        {velk::CipherPath::Table, "Table"},
        {velk::CipherPath::Portable, "Portable"},
        {velk::CipherPath::Sse2, "Sse2"},
        {velk::CipherPath::Avx2, "Avx2"},
        {velk::CipherPath::Avx512, "Avx512"},
    };
    for (const auto& [path, name] : paths) {
        if (!velk::cipherPathSupported(path))
            continue;
        for (int run = 0; run < 3; ++run) {
            const std::uint32_t algorithm = run == 0 ? 0 : 1;
            const std::size_t slice = run == 2 ? kSliceBytes : kBufferBytes;
            const char* prefix[] = {"VelkDes/", "VelkTripleDes/", "VelkTripleDesSlices/"};
            std::string label = prefix[run] + std::string(name);
            benchmark::RegisterBenchmark(label.c_str(), velkOnPath, algorithm, path, slice)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5)
                ->Repetitions(3)
                ->ComputeStatistics("max", [](const std::vector<double>& v) {
                    return *std::max_element(v.begin(), v.end());
                })
                ->DisplayAggregatesOnly(true);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (john) {
        const std::optional<double> again = johnDescryptCryptsPerCpuSecond(johnReport);
        if (again && *again > *john)
            john = again;
    }
    reporter.printRatios();
    if (john) {
        std::printf("\njohn --test --format=descrypt, one thread:\n%s", johnReport.c_str());
        reporter.printJohnRatios(*john);
    } else {
        std::printf("\nno john descrypt figure (bench/block/setup.sh installs john):\n%s", johnReport.c_str());
    }
    reporter.printWhereDesTimeGoes(john);
    benchmark::Shutdown();
    return 0;
}
