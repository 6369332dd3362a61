// Files of other writers decrypt in VELK, and files VELK writes read in a plain
// reader of the format that skips the filler, check value and all.
#include "EngineFixture.h"

#include "cipher/block/SBoxTable.h"
#include "cipher/file/VelfFormat.h"
#include "cipher/file/WorkBuffer.h"
#include "cipher/file/WorkThreads.h"
#include "keystore/KeysFile.h"
#include "tests/cipher/block/BitDesOracle.h"

#include <cstring>
#include <filesystem>

namespace velk::test {
namespace {

const std::string kFixtures = VELK_VELF_FIXTURES;
// The suffix joins the macro at compile time, so the build has to define VELK_VELF_FIXTURES as a
// quoted literal.
const std::string kFixturesV1 = VELK_VELF_FIXTURES "-v1";

// The format and nothing more, with the bit-by-bit DES: the 6-byte header, N
// filler bytes skipped, every block deciphered, the last cut to its ValidCount
// when LastBlockPartial is 1.
std::string readAsTheFormatSays(const std::string& file, const KeyRecord& key)
{
    EXPECT_EQ(file.substr(0, 4), "VELK");
    // The cast keeps a filler count of 128 or more from turning negative where char is signed.
    // With file[5] equal to 13 the blocks start at byte 19.
    const std::size_t start = 6 + static_cast<unsigned char>(file[5]);
    const std::vector<std::uint8_t> blocks(file.begin() + static_cast<long>(start), file.end());
    const std::vector<std::uint8_t> keyBytes(key.KeyBytes, key.KeyBytes + 24);
    const auto plain = oracle::runBlocks(blocks, keyBytes, key.Algorithm != 0, true, velkSBoxes());
    std::string out(plain.begin(), plain.end());
    // The last plain byte tells how many bytes of the final block count. Thirteen bytes of text
    // fill two blocks, 16 bytes ending in 5, and 16 - 8 + 5 gives 13 again. The empty test must
    // come before back(), which is undefined on an empty string.
    if (file[4] == 1 && !out.empty())
        out.resize(out.size() - 8 + static_cast<unsigned char>(out.back()));
    return out;
}

class VelfCompatibility : public EngineTest {
protected:
    // The check inside is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value. When the key is not found the test is marked failed and goes on with
    // whatever the record then holds.
    static KeyRecord fixtureKey(std::uint32_t id)
    {
        KeyRecord key{};
        EXPECT_EQ(FindKeyInFile(kFixtures + "/keys.velk", id, key), KeysFileOutcome::Found);
        return key;
    }
};

TEST_F(VelfCompatibility, FilesWithRandomFillerFromAnotherWriterDecrypt)
{
    for (const char* algorithm : {"des", "3des"}) {
        // strcmp looks at the text; == on two const char pointers would compare addresses.
        const KeyRecord key = fixtureKey(std::strcmp(algorithm, "des") == 0 ? 0x51 : 0x52);
        for (const char* size : {"0", "7", "8", "13", "1000"}) {
            const std::string name = std::string(algorithm) + "-" + size;
            SCOPED_TRACE(name);
            const std::string encrypted = readFile(kFixtures + "/" + name + ".velf");
            const std::string plain = readFile(kFixtures + "/" + name + ".plain");
            // The plain reader goes first, so a bad fixture shows up apart from an engine that
            // fails. Comparing inside EXPECT_TRUE keeps raw bytes out of the failure message.
            EXPECT_TRUE(readAsTheFormatSays(encrypted, key) == plain);

            currentKey = key;
            writeFile(folder + name + ".velf", encrypted);
            EXPECT_EQ(verifyOne(folder + name + ".velf"), VerifyResult::Unchecked);
            ASSERT_EQ(decryptOne(folder + name + ".velf"), 0);
            EXPECT_TRUE(lastOutcome.unchecked);
            EXPECT_TRUE(readFile(folder + name) == plain);
        }
    }
}

TEST_F(VelfCompatibility, FilesWithTheFirstCheckValueVersionStillVerifyAndDecrypt)
{
    const std::string fixtures = kFixturesV1;
    for (const auto& [name, id] : {std::pair{"des-13", 0x51u}, std::pair{"3des-0", 0x52u}, std::pair{"3des-1000", 0x52u}}) {
        SCOPED_TRACE(name);
        const std::string encrypted = readFile(fixtures + "/" + name + ".velf");
        // This stops the test if a fixture was made anew with a later check value version, since
        // the rest would then no longer cover the first one.
        ASSERT_EQ(static_cast<std::uint8_t>(encrypted[6 + velf::kCheckVersionOffset]), velf::kCheckVersionHmac);
        writeFile(folder + name + ".velf", encrypted);
        // The other fixture key comes first: a file of 0x51 is tried with 0x52 and the reverse.
        // The check value has to refute it before the right key is tried below.
        currentKey = fixtureKey(id == 0x51 ? 0x52 : 0x51);
        EXPECT_EQ(verifyOne(folder + name + ".velf"), VerifyResult::Failed);
        EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::WrongKey);
        EXPECT_EQ(decryptOne(folder + name + ".velf"), 1);

        currentKey = fixtureKey(id);
        EXPECT_EQ(verifyOne(folder + name + ".velf"), VerifyResult::Intact);
        ASSERT_EQ(decryptOne(folder + name + ".velf"), 0);
        EXPECT_FALSE(lastOutcome.unchecked);
        EXPECT_TRUE(readFile(folder + name) == readFile(fixtures + "/" + name + ".plain"));
    }
}

TEST_F(VelfCompatibility, FilesVelkWritesReadInAReaderThatSkipsTheFiller)
{
    // The sizes cover no block, a part block, one exact block, a block and a part, many blocks,
    // and more chunks than the two threads can hold at once.
    const std::size_t sizes[] = {0, 7, 8, 13, 1000, 3 * kWorkChunkBytes + 13};
    setCipherThreads(2); // the tag of chunks made out of order, too
    for (std::uint32_t algorithm : {0u, 1u}) {
        useKey(algorithm);
        for (std::size_t size : sizes) {
            SCOPED_TRACE(std::to_string(algorithm) + " size " + std::to_string(size));
            const std::string plain = sampleBytes(size, static_cast<unsigned>(size));
            const std::string path = folder + "f" + std::to_string(algorithm) + "-" + std::to_string(size);
            writeFile(path, plain);
            ASSERT_EQ(encryptOne(path), 0);
            const std::string file = readFile(path + ".velf");
            const std::size_t filler = static_cast<unsigned char>(file[5]);
            EXPECT_GE(filler, velf::kCheckedFillerMinimum);
            EXPECT_LE(filler, velf::kFillerWrittenMaximum);
            // The marker fills the first eight filler bytes, right after the 6-byte header. With
            // the length given, a zero byte in it would not end the comparison.
            EXPECT_EQ(file.compare(6, 8, reinterpret_cast<const char*>(velf::kCheckMarker), 8), 0);
            EXPECT_TRUE(readAsTheFormatSays(file, currentKey) == plain);
            EXPECT_EQ(verifyOne(path + ".velf"), VerifyResult::Intact);
        }
    }
}

} // namespace
} // namespace velk::test
