#include "BitDesOracle.h"
#include "CipherTestData.h"

#include "cipher/block/CipherPath.h"
#include "cipher/block/DesCipher.h"
#include "cipher/block/TripleDesCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace velk {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PathCase {
    CipherPath path;
    std::size_t width; // blocks per batch
    const char* name;
};

const PathCase kPaths[] = {
    {CipherPath::Table, 64, "Table"},
    {CipherPath::Portable, 64, "Portable"},
    {CipherPath::Sse2, 128, "Sse2"},
    {CipherPath::Avx2, 256, "Avx2"},
    {CipherPath::Avx512, 512, "Avx512"},
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every test runs on one forced path and puts the automatic choice back after.
class CipherBlockPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        if (!setCipherPath(GetParam().path))
            GTEST_SKIP() << "this CPU cannot run the " << GetParam().name << " path";
        ASSERT_EQ(activeCipherPath(), GetParam().path);
    }
    void TearDown() override { setCipherPath(CipherPath::Auto); }
};

std::unique_ptr<BlockCipher> makeCipher(bool triple, const Bytes& key, const SBoxTable& sboxes)
{
    if (triple)
        return std::make_unique<TripleDesCipher>(key.data(), sboxes);
    return std::make_unique<DesCipher>(key.data(), sboxes);
}


struct TableCase {
    const char* name;
    const SBoxTable& sboxes;
};

// A table with no generated circuits must fall back to the table-driven rounds on
// every path and still be right.
const SBoxTable& tableWithoutCircuits()
{
    static const SBoxTable table = [] {
        SBoxTable t = publishedSBoxes();
        std::swap(t[7 * 64 + 1], t[7 * 64 + 2]); // S8 row 0, columns 1 and 2
        return t;
    }();
    return table;
}

const TableCase kTables[] = {{"VELK S1", velkSBoxes()},
                             {"published S1", publishedSBoxes()},
                             {"table without circuits", tableWithoutCircuits()}};

// ECB: a run of n blocks must equal the first n blocks of the oracle's output, at
// every batch edge and past several batches.
TEST_P(CipherBlockPath, MatchesTheOracleAtBatchBoundaries)
{
    const std::size_t w = GetParam().width;
    const std::size_t sizes[] = {0, 1, w - 1, w, w + 1, 2 * w - 1, 3 * w + 5};
    const std::size_t most = 3 * w + 5;
    test::RandomBytes random(100 + w);
    for (const auto& table : kTables) {
        for (bool triple : {false, true}) {
            SCOPED_TRACE(std::string(table.name) + (triple ? " 3DES" : " DES"));
            Bytes key = random.next(24), data = random.next(8 * most);
            Bytes encrypted = oracle::runBlocks(data, key, triple, false, table.sboxes);
            Bytes decrypted = oracle::runBlocks(data, key, triple, true, table.sboxes);
            auto cipher = makeCipher(triple, key, table.sboxes);
            for (std::size_t n : sizes) {
                SCOPED_TRACE("n = " + std::to_string(n));
                Bytes out(8 * most, 0xA5);
                cipher->encryptBlocks(data.data(), out.data(), n);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8 * n, encrypted.begin()));
                EXPECT_TRUE(std::all_of(out.begin() + 8 * n, out.end(), [](auto b) { return b == 0xA5; }))
                    << "wrote past the run";
                cipher->decryptBlocks(data.data(), out.data(), n);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8 * n, decrypted.begin()));
            }
        }
    }
}

TEST_P(CipherBlockPath, RunsInPlaceOnUnalignedBuffers)
{
    const std::size_t n = 2 * GetParam().width + 3;
    test::RandomBytes random(200);
    for (bool triple : {false, true}) {
        Bytes key = random.next(24), data = random.next(8 * n);
        Bytes expected = oracle::runBlocks(data, key, triple, false, velkSBoxes());
        auto cipher = makeCipher(triple, key, velkSBoxes());
        for (std::size_t offset : {1, 3, 7}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + (triple ? " 3DES" : " DES"));
            Bytes storage(8 * n + 16);
            std::uint8_t* p = storage.data() + offset;
            std::memcpy(p, data.data(), data.size());
            cipher->encryptBlocks(p, p, n);
            EXPECT_TRUE(std::equal(p, p + 8 * n, expected.begin()));
            // Unaligned source, differently unaligned destination.
            Bytes other(8 * n + 16);
            cipher->decryptBlocks(p, other.data() + (offset + 2) % 8, n);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), other.data() + (offset + 2) % 8));
        }
    }
}

// A cleared cipher is outside its contract; used here anyway, it shows what clear()
// left behind. Round keys of all zeros are those of the all-zero key, so a cipher
// whose every round key (table-driven and bitsliced) was wiped encrypts as that key.
TEST_P(CipherBlockPath, ClearWipesEveryRoundKey)
{
    const std::size_t n = GetParam().width + 1; // one batch and a table-driven tail
    test::RandomBytes random(300);
    const Bytes zeroKey(24, 0);
    for (bool triple : {false, true}) {
        SCOPED_TRACE(triple ? "3DES" : "DES");
        Bytes key = random.next(24), data = random.next(8 * n);
        auto cipher = makeCipher(triple, key, velkSBoxes());
        cipher->clear();
        Bytes out(8 * n);
        cipher->encryptBlocks(data.data(), out.data(), n);
        EXPECT_EQ(out, oracle::runBlocks(data, zeroKey, triple, false, velkSBoxes()));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CipherBlockPath, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CipherBlockPathChoice, AutoPicksAPathThisCpuRuns)
{
    ASSERT_TRUE(setCipherPath(CipherPath::Auto));
    CipherPath active = activeCipherPath();
    EXPECT_NE(active, CipherPath::Auto);
    EXPECT_TRUE(cipherPathSupported(active));
    if (cipherPathSupported(CipherPath::Avx512)) {
        EXPECT_EQ(active, CipherPath::Avx512);
    } else if (cipherPathSupported(CipherPath::Avx2)) {
        EXPECT_EQ(active, CipherPath::Avx2);
    }
}

// The environment switch: a named path is used where the CPU runs it, and
// anything else falls back to the widest path instead of failing at the first
// instruction the CPU lacks.
TEST(CipherBlockPathChoice, EnvironmentChoosesWhatAutoMeans)
{
    const CipherPath widest = automaticCipherPath(nullptr);
    EXPECT_TRUE(cipherPathSupported(widest));
    EXPECT_EQ(automaticCipherPath(""), widest);
    for (const PathCase& c : kPaths) {
        std::string name = c.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        ASSERT_EQ(cipherPathNamed(name), c.path) << name;
        EXPECT_EQ(automaticCipherPath(name.c_str()), cipherPathSupported(c.path) ? c.path : widest) << name;
    }
    for (const char* wrong : {"auto", "AVX2", "avx", " sse2", "sse2 "}) {
        EXPECT_EQ(cipherPathNamed(wrong), std::nullopt) << wrong;
        EXPECT_EQ(automaticCipherPath(wrong), widest) << wrong;
    }
}

} // namespace
} // namespace velk
