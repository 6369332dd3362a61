/*
 * Compares the fast DES and Triple DES code with the bit-by-bit oracle on seeded random data, so
 * no stored answers are needed. The cipher classes run under both S1 tables, while makeBlockCipher
 * and the single-block functions are held to the VELK table. Two further tests rest on properties
 * of the ciphers instead: parity bits have no effect, and three equal keys reduce Triple DES to
 * DES. Each test seeds its own generator, so its data does not depend on which tests ran before.
 */
#include "BitDesOracle.h"
#include "CipherTestData.h"

#include "cipher/block/BlockCipher.h"
#include "cipher/block/DesBlockFunctions.h"
#include "cipher/block/DesCipher.h"
#include "cipher/block/TripleDesCipher.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds a reference, so the table must outlive the case. The name only labels failures.
struct TableCase {
    const char* name;
    const SBoxTable& sboxes;
};

const TableCase kTables[] = {{"VELK S1", velkSBoxes()}, {"published S1", publishedSBoxes()}};


TEST(CipherBlockAgreement, FastCiphersMatchTheOracleOnRandomKeysAndRuns)
{
    test::RandomBytes random(1);
    for (const auto& table : kTables) {
        for (bool triple : {false, true}) {
            for (int trial = 0; trial < 30; ++trial) {
                SCOPED_TRACE(std::string(table.name) + (triple ? " 3DES" : " DES") + " trial "
                             + std::to_string(trial));
                // 24 bytes serve both ciphers, since the oracle reads only bytes 0-7 for DES.
                Bytes key = random.next(24);
                // Every fifth trial is a single block and the others grow by three a trial: trial
                // 1 has 4 blocks, trial 21 has 64 and trial 29 has 88.
                std::size_t blocks = trial % 5 == 0 ? 1 : 1 + trial * 3;
                Bytes plain = random.next(8 * blocks);
                std::unique_ptr<BlockCipher> cipher;
                if (triple)
                    cipher = std::make_unique<TripleDesCipher>(key.data(), table.sboxes);
                else
                    cipher = std::make_unique<DesCipher>(key.data(), table.sboxes);

                Bytes expected = oracle::runBlocks(plain, key, triple, false, table.sboxes);
                Bytes out(plain.size());
                cipher->encryptBlocks(plain.data(), out.data(), blocks);
                ASSERT_EQ(out, expected);
                Bytes back(plain.size());
                cipher->decryptBlocks(out.data(), back.data(), blocks);
                ASSERT_EQ(back, plain);
                // out already equals the oracle's encryption, so this checks that the oracle's own
                // decryption undoes it.
                ASSERT_EQ(oracle::runBlocks(out, key, triple, true, table.sboxes), plain);
            }
        }
    }
}

TEST(CipherBlockAgreement, MakeBlockCipherUsesVelkS1AndTheAlgorithmNumber)
{
    test::RandomBytes random(2);
    Bytes key = random.next(24), plain = random.next(8 * 20);
    Bytes out(plain.size());
    makeBlockCipher(0, key.data())->encryptBlocks(plain.data(), out.data(), 20);
    EXPECT_EQ(out, oracle::runBlocks(plain, key, false, false, velkSBoxes()));
    // These stand for the numbers other than 0: each must give Triple DES, up to the largest
    // 32-bit value.
    for (std::uint32_t algorithm : {1u, 2u, 0xFFFFFFFFu}) {
        makeBlockCipher(algorithm, key.data())->encryptBlocks(plain.data(), out.data(), 20);
        EXPECT_EQ(out, oracle::runBlocks(plain, key, true, false, velkSBoxes())) << algorithm;
    }
}

TEST(CipherBlockAgreement, BlockFunctionsMatchTheOracleInPlaceAndLeaveInputsAlone)
{
    test::RandomBytes random(3);
    for (int trial = 0; trial < 50; ++trial) {
        const Bytes key = random.next(24), block = random.next(8);
        Bytes keyCopy = key, in = block, out(8);

        DesEncryptBlock(in.data(), keyCopy.data(), out.data());
        EXPECT_EQ(out, oracle::runBlocks(block, key, false, false, velkSBoxes()));
        DesDecryptBlock(in.data(), keyCopy.data(), out.data());
        EXPECT_EQ(out, oracle::runBlocks(block, key, false, true, velkSBoxes()));
        TripleDesEncryptBlock(in.data(), &keyCopy[0], &keyCopy[8], &keyCopy[16], out.data());
        EXPECT_EQ(out, oracle::runBlocks(block, key, true, false, velkSBoxes()));
        TripleDesDecryptBlock(in.data(), &keyCopy[0], &keyCopy[8], &keyCopy[16], out.data());
        EXPECT_EQ(out, oracle::runBlocks(block, key, true, true, velkSBoxes()));
        // The calls above were given writable copies, so a write to either one would show here.
        EXPECT_EQ(in, block);
        EXPECT_EQ(keyCopy, key);

        // Input and output are now the same buffer. Encrypting and then decrypting must restore
        // the block, which also gives the DES call below its starting value.
        Bytes inPlace = block;
        TripleDesEncryptBlock(inPlace.data(), &key[0], &key[8], &key[16], inPlace.data());
        TripleDesDecryptBlock(inPlace.data(), &key[0], &key[8], &key[16], inPlace.data());
        EXPECT_EQ(inPlace, block);
        DesEncryptBlock(inPlace.data(), key.data(), inPlace.data());
        EXPECT_EQ(inPlace, oracle::runBlocks(block, key, false, false, velkSBoxes()));
    }
}

TEST(CipherBlockAgreement, ParityBitsAreIgnored)
{
    test::RandomBytes random(4);
    for (int trial = 0; trial < 20; ++trial) {
        Bytes key = random.next(24), block = random.next(8 * 3);
        Bytes flipped = key;
        // Flips the lowest bit, the parity bit, in bytes picked by the bits of the trial number:
        // trial 5 (binary 101) flips those whose index modulo 5 is 0 or 2. Byte 0 is flipped every
        // time, so the keys differ even in trial 0, and do so within the 8 bytes that DES uses.
        for (std::size_t i = 0; i < flipped.size(); ++i)
            if ((trial >> (i % 5)) & 1 || i == 0)
                flipped[i] ^= 1;
        Bytes a(block.size()), b(block.size());
        for (std::uint32_t algorithm : {0u, 1u}) {
            makeBlockCipher(algorithm, key.data())->encryptBlocks(block.data(), a.data(), 3);
            makeBlockCipher(algorithm, flipped.data())->encryptBlocks(block.data(), b.data(), 3);
            EXPECT_EQ(a, b);
        }
    }
}

// With K1 = K2 = K3 the middle decryption undoes the first encryption and a single DES encryption
// is left; decryption collapses in the same way.
TEST(CipherBlockAgreement, TripleDesWithThreeEqualKeysIsDes)
{
    test::RandomBytes random(5);
    Bytes k = random.next(8), block = random.next(8 * 9);
    Bytes triple(24);
    for (int i = 0; i < 3; ++i)
        std::memcpy(&triple[8 * i], k.data(), 8);
    Bytes a(block.size()), b(block.size());
    DesCipher(k.data()).encryptBlocks(block.data(), a.data(), 9);
    TripleDesCipher(triple.data()).encryptBlocks(block.data(), b.data(), 9);
    EXPECT_EQ(a, b);
    DesCipher(k.data()).decryptBlocks(block.data(), a.data(), 9);
    TripleDesCipher(triple.data()).decryptBlocks(block.data(), b.data(), 9);
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace velk
