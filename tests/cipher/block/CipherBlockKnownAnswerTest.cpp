/*
 * Checks the oracle and the fast ciphers against fixed test vectors under the published S-boxes,
 * then pins down how far the VELK table departs from them. The table test fixes the difference at
 * two entries, and the vector tests cover both directions of each cipher. The last test uses the
 * oracle's lookup counter to predict, sample by sample, whether the two tables give different
 * ciphertext.
 */
#include "BitDesOracle.h"
#include "CipherTestData.h"
#include "DesKnownAnswers.h"

#include "cipher/block/DesCipher.h"
#include "cipher/block/TripleDesCipher.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::fromHex;

TEST(CipherBlockTables, VelkS1DiffersFromPublishedOnlyInRow0Columns0And5)
{
    const SBoxTable& velk = velkSBoxes();
    const SBoxTable& published = publishedSBoxes();
    for (std::size_t i = 0; i < velk.size(); ++i) {
        // A box takes 64 entries and a row 16, so indexes 0 and 5 are S1, row 0, columns 0 and 5.
        // Their values, 14 and 15, are checked below as swapped.
        if (i == 0 || i == 5)
            continue;
        EXPECT_EQ(velk[i], published[i]) << "entry " << i;
    }
    EXPECT_EQ(published[0], 14);
    EXPECT_EQ(published[5], 15);
    EXPECT_EQ(velk[0], 15);
    EXPECT_EQ(velk[5], 14);
    // Every row of every box stays a permutation of 0..15.
    for (int row = 0; row < 32; ++row) {
        // Sixteen lookups fill all sixteen bits only if no value repeats: a repeat leaves a gap,
        // and a value above 15 sets a bit outside the mask. The 32 rows are four for each of eight
        // boxes.
        unsigned seen = 0;
        for (int column = 0; column < 16; ++column)
            seen |= 1u << velk[16 * row + column];
        EXPECT_EQ(seen, 0xFFFFu) << "row " << row;
    }
}

TEST(CipherBlockKnownAnswer, DesVectorsHoldForOracleAndFastCipherWithPublishedS1)
{
    for (const auto& v : test::kDesVectors) {
        SCOPED_TRACE(std::string(v.source) + " key " + v.key + " plain " + v.plain);
        auto key = fromHex(v.key), plain = fromHex(v.plain), cipher = fromHex(v.cipher);
        std::vector<std::uint8_t> out(8);
        oracle::desEncrypt(plain.data(), key.data(), out.data(), publishedSBoxes());
        EXPECT_EQ(out, cipher);
        oracle::desDecrypt(cipher.data(), key.data(), out.data(), publishedSBoxes());
        EXPECT_EQ(out, plain);

        DesCipher fast(key.data(), publishedSBoxes());
        fast.encryptBlocks(plain.data(), out.data(), 1);
        EXPECT_EQ(out, cipher);
        fast.decryptBlocks(cipher.data(), out.data(), 1);
        EXPECT_EQ(out, plain);
        // In place.
        out = plain;
        fast.encryptBlocks(out.data(), out.data(), 1);
        EXPECT_EQ(out, cipher);
    }
}

TEST(CipherBlockKnownAnswer, TripleDesVectorsHoldForOracleAndFastCipherWithPublishedS1)
{
    for (const auto& v : test::kTripleDesVectors) {
        SCOPED_TRACE(std::string(v.source) + " plain " + v.plain);
        auto key = fromHex(v.key), plain = fromHex(v.plain), cipher = fromHex(v.cipher);
        std::vector<std::uint8_t> out(8);
        oracle::tripleDesEncrypt(plain.data(), key.data(), out.data(), publishedSBoxes());
        EXPECT_EQ(out, cipher);
        oracle::tripleDesDecrypt(cipher.data(), key.data(), out.data(), publishedSBoxes());
        EXPECT_EQ(out, plain);

        TripleDesCipher fast(key.data(), publishedSBoxes());
        fast.encryptBlocks(plain.data(), out.data(), 1);
        EXPECT_EQ(out, cipher);
        fast.decryptBlocks(cipher.data(), out.data(), 1);
        EXPECT_EQ(out, plain);
    }
}

// VELK's S1 changes a result exactly when some round looks up one of the two
// changed entries: otherwise the computation is the published one step for step.
TEST(CipherBlockKnownAnswer, VelkS1ChangesExactlyTheResultsThatConsultTheChangedEntries)
{
    test::RandomBytes random(17);
    int changed = 0;
    int unchanged = 0;
    // If lookups were spread evenly, a round would hit one of the 2 entries among 64 with chance
    // 1/32, and sixteen rounds with about 0.4, so some 160 of the 400 samples should change.
    for (int i = 0; i < 400; ++i) {
        auto key = random.next(8), block = random.next(8);
        std::vector<std::uint8_t> published(8), velk(8), fast(8);
        int lookups = 0;
        // Counting in the published run alone is enough: both runs look up the same entries until
        // the first hit, so one count is zero exactly when the other would be.
        oracle::desEncrypt(block.data(), key.data(), published.data(), publishedSBoxes(), &lookups);
        oracle::desEncrypt(block.data(), key.data(), velk.data(), velkSBoxes());
        DesCipher(key.data()).encryptBlocks(block.data(), fast.data(), 1);
        EXPECT_EQ(fast, velk);
        EXPECT_EQ(velk != published, lookups > 0) << "sample " << i;
        (velk != published ? changed : unchanged)++;
    }
    // Both kinds must occur, or the comparison above would have been tried in one direction only.
    EXPECT_GT(changed, 0);
    EXPECT_GT(unchanged, 0);

    for (const auto& v : test::kDesVectors) {
        auto key = fromHex(v.key), plain = fromHex(v.plain), cipher = fromHex(v.cipher);
        std::vector<std::uint8_t> out(8);
        int lookups = 0;
        oracle::desEncrypt(plain.data(), key.data(), out.data(), publishedSBoxes(), &lookups);
        DesCipher(key.data()).encryptBlocks(plain.data(), out.data(), 1);
        // The stored answer belongs to the published table, so the VELK cipher must miss it
        // exactly when the published run met a changed entry.
        EXPECT_EQ(out != cipher, lookups > 0) << v.source << " key " << v.key;
    }
}

} // namespace
} // namespace velk
