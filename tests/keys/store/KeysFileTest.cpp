/*
 * Checks reading, searching and saving of keys files against bytes built by the fixtures. A file
 * is a four-byte length that counts itself, followed by records of 320 bytes, so one record gives
 * 324 and none gives 4. Loading and finding must refuse a file whose length does not fit that
 * layout, and saving must either replace the file completely or leave it untouched. The last tests
 * cover the text fields and the printed form of identifiers. Each test works on its own files, so
 * their order does not matter.
 */
#include "KeysFileFixtures.h"
#include "keys/KeysFile.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk;
using namespace velk::test;

namespace {

// One damaged file: its exact content and the outcome that both loading and finding must report.
struct BadFileCase {
    const char* label;
    std::string bytes;
    KeysFileOutcome expected;
};

std::vector<BadFileCase> badFiles()
{
    const std::string two = keysFileBytes({makeKey(1), makeKey(2)});
    std::string fragment = keysFileBytes({makeKey(1)}) + std::string(100, 'x');
    const std::uint32_t fragmentLength = static_cast<std::uint32_t>(fragment.size());
    // The header is patched to the real size, 324 + 100 = 424, so it agrees with the file. Only
    // the 100 bytes left over after one whole record give the damage away.
    std::memcpy(fragment.data(), &fragmentLength, 4);
    // Fewer than four bytes cannot hold a header and count as too short; everything longer fails
    // on its length. 325 and 323 bracket the correct 324, and the truncated copy has 500 bytes
    // where its header says 644. The text's first letters, "Dear", read as a length of about 1.9
    // billion. The explicit 3 is needed because a plain literal would end at its first zero.
    return {
        {"empty", "", KeysFileOutcome::TooShort},
        {"one byte", "\x04", KeysFileOutcome::TooShort},
        {"three bytes", std::string("\x04\0\0", 3), KeysFileOutcome::TooShort},
        {"header one too many", keysFileBytes({makeKey(1)}, 325), KeysFileOutcome::LengthMismatch},
        {"header one too few", keysFileBytes({makeKey(1)}, 323), KeysFileOutcome::LengthMismatch},
        {"bytes appended", two + "zz", KeysFileOutcome::LengthMismatch},
        {"truncated copy", two.substr(0, 500), KeysFileOutcome::LengthMismatch},
        {"a fragment of a record", fragment, KeysFileOutcome::LengthMismatch},
        {"a text document", "Dear diary, today I wrote a keys file.", KeysFileOutcome::LengthMismatch},
    };
}

} // namespace

TEST(KeysFile, RefusesDamagedFilesWholeAndLeavesTheStoreEmpty)
{
    const std::string folder = makeTempFolder("bad");
    for (const BadFileCase& c : badFiles()) {
        SCOPED_TRACE(c.label);
        const std::string path = folder + "k.velk";
        writeFile(path, c.bytes);
        // The store, the counter and the record below start with values of their own, so the
        // checks can tell cleared from untouched: a refused load empties the store but keeps the
        // counter, and a refused search leaves the record alone. Several of these files do contain
        // an intact key 1, which must still not be returned.
        KeyStore store{makeKey(42)};
        std::uint32_t counter = 7;
        EXPECT_EQ(LoadKeysFile(path, store, counter), c.expected);
        EXPECT_TRUE(store.empty());
        EXPECT_EQ(counter, 7u);
        KeyRecord found = makeKey(99);
        EXPECT_EQ(FindKeyInFile(path, 1, found), c.expected);
        EXPECT_EQ(found.KeyId, 99u) << "a damaged file must not yield a key";
    }
}

TEST(KeysFile, CorruptionMessagesNameThePathOnlyWhenTooShort)
{
    ScriptedMessageBox boxes;
    EXPECT_TRUE(reportKeysFileCorruption(nullptr, KeysFileOutcome::TooShort, "/media/k.velk"));
    EXPECT_TRUE(reportKeysFileCorruption(nullptr, KeysFileOutcome::LengthMismatch, "/media/k.velk"));
    // Only damage is reported as corruption, so this call returns false and shows nothing.
    EXPECT_FALSE(reportKeysFileCorruption(nullptr, KeysFileOutcome::CannotOpen, "/media/k.velk"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "ERROR! KEYS FILE\n/media/k.velk\nCORRUPTED! UNABLE TO USE IT!");
    EXPECT_EQ(boxes.shown[1].text, "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!");
    for (const auto& m : boxes.shown) {
        EXPECT_EQ(m.caption, "VELK");
        EXPECT_EQ(m.icon(), MB_ICONERROR);
    }
}

TEST(KeysFile, HeaderOnlyFileHasNoRecords)
{
    const std::string path = makeTempFolder("empty") + "k.velk";
    writeFile(path, keysFileBytes({}));
    KeyStore store;
    std::uint32_t counter = 3;
    EXPECT_EQ(LoadKeysFile(path, store, counter), KeysFileOutcome::NoRecords);
    EXPECT_EQ(counter, 3u);
    KeyRecord found;
    // The same file gives different outcomes: loading reports that there are no records, searching
    // simply does not find the key.
    EXPECT_EQ(FindKeyInFile(path, 0, found), KeysFileOutcome::NotFound);
    // A missing file and a folder in place of a file both count as not openable.
    EXPECT_EQ(LoadKeysFile(path + ".missing", store, counter), KeysFileOutcome::CannotOpen);
    EXPECT_EQ(LoadKeysFile(makeTempFolder("dir"), store, counter), KeysFileOutcome::CannotOpen);
}

TEST(KeysFile, SaveThenLoadGivesTheSameBytesAndRecords)
{
    const std::string path = makeTempFolder("save") + "k.velk";
    KeyStore store{makeKey(1, 0, "first"), makeKey(9, 7, "seven means 3DES"), makeKey(3)};
    ASSERT_EQ(SaveKeysFile(path, store), KeysFileOutcome::Saved);

    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 4u + 320u * 3u);
    EXPECT_EQ(bytes, keysFileBytes({store.begin(), store.end()}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file holds keys, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    KeyStore loaded;
    std::uint32_t counter = 0;
    ASSERT_EQ(LoadKeysFile(path, loaded, counter), KeysFileOutcome::Loaded);
    ASSERT_EQ(loaded.size(), 3u);
    // Comparing whole records also covers the bytes after each text's terminating zero.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&loaded[i], &store[i], sizeof(KeyRecord)), 0);
    EXPECT_STREQ(algorithmName(loaded[1].Algorithm), "3DES");
    EXPECT_STREQ(algorithmName(loaded[0].Algorithm), "DES");

    KeyStore none;
    // Saving an empty store over three records must shrink the file from 964 bytes to the bare
    // header, with no old keys left behind it.
    ASSERT_EQ(SaveKeysFile(path, none), KeysFileOutcome::Saved);
    EXPECT_EQ(readFile(path), std::string("\x04\0\0\0", 4));
}

TEST(KeysFile, OnlyTheLastRecordRaisesTheCounter)
{
    const std::string path = makeTempFolder("counter") + "k.velk";
    writeFile(path, keysFileBytes({makeKey(9), makeKey(3)}));
    // The file ends with key 3, and the 9 before it is ignored: 5 stays 5, while 2 rises to 3. The
    // large value guards the unsigned comparison; taken as signed it would be negative and be
    // lowered to 3.
    struct { std::uint32_t before, after; } cases[] = {{5, 5}, {2, 3}, {0, 3}, {0xFFFFFFF0u, 0xFFFFFFF0u}};
    for (auto c : cases) {
        KeyStore store;
        std::uint32_t counter = c.before;
        ASSERT_EQ(LoadKeysFile(path, store, counter), KeysFileOutcome::Loaded);
        EXPECT_EQ(counter, c.after) << "from " << c.before;
    }
}

TEST(KeysFile, FindTakesTheFirstOfTwoEqualIdentifiers)
{
    const std::string path = makeTempFolder("dup") + "k.velk";
    // Key 4 comes first so that a search returning merely the first record would fail too.
    writeFile(path, keysFileBytes({makeKey(4, 0, "other"), makeKey(5, 0, "first five"),
                                   makeKey(5, 1, "second five")}));
    KeyRecord found;
    ASSERT_EQ(FindKeyInFile(path, 5, found), KeysFileOutcome::Found);
    EXPECT_EQ(fieldText(found.Comment, sizeof found.Comment), "first five");
    EXPECT_EQ(FindKeyInFile(path, 6, found), KeysFileOutcome::NotFound);
}

TEST(KeysFile, HomeRelativePathsMeanTheHomeFolder)
{
    KeyStore store{makeKey(1)};
    // No shell expands the tilde here, so saving and finding must each resolve it themselves, and
    // to the same folder.
    ASSERT_EQ(SaveKeysFile("~/home-keys.velk", store), KeysFileOutcome::Saved);
    EXPECT_TRUE(fileExists(testHome() + "/home-keys.velk"));
    KeyRecord found;
    EXPECT_EQ(FindKeyInFile("~/home-keys.velk", 1, found), KeysFileOutcome::Found);
}

TEST(KeysFile, AFailedSaveLeavesTheOldFileAsItWas)
{
    const std::string folder = makeTempFolder("fail");
    const std::string path = folder + "k.velk";
    const std::string old = keysFileBytes({makeKey(1), makeKey(2)});
    writeFile(path, old);

    // A file-size limit makes the write fail midway, as a full medium would.
    const pid_t child = fork();
    // The limit applies to a whole process and, with its hard value lowered too, could not be
    // raised again without privileges, so a child takes it.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding the limit would otherwise kill the child by signal; ignored, it makes the
        // write return an error that SaveKeysFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 400 bytes end inside the second record, well short of the 964 the three keys need.
        rlimit limit{400, 400};
        setrlimit(RLIMIT_FSIZE, &limit);
        KeyStore bigger{makeKey(1), makeKey(2), makeKey(3)};
        // _exit skips the exit handlers and buffered output inherited from the test program. The
        // exit code carries the outcome back to the parent.
        _exit(SaveKeysFile(path, bigger) == KeysFileOutcome::CannotOpen ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed save must be reported";
    EXPECT_EQ(readFile(path), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file may stay behind";

    KeyStore store{makeKey(1)};
    EXPECT_EQ(SaveKeysFile(folder + "no/such/folder/k.velk", store), KeysFileOutcome::CannotOpen);
}

TEST(KeyRecordText, FieldsReadUpToTheirZeroOrTheirEnd)
{
    KeyRecord r = makeKey(1);
    // Fills all 25 bytes and leaves no terminating zero, so reading must stop at the field's size.
    std::memset(r.CreationDate, 'D', sizeof r.CreationDate);
    EXPECT_EQ(fieldText(r.CreationDate, sizeof r.CreationDate), std::string(25, 'D'));

    // A comment too long for its field is cut at a character boundary.
    const std::string comment = std::string(257, 'a') + "\xC3\xA9" + "tail";
    // The two-byte character starts at offset 257 and does not fit whole. It is dropped entirely,
    // since its first byte alone would be invalid UTF-8.
    setFieldText(r.Comment, sizeof r.Comment, comment);
    EXPECT_EQ(fieldText(r.Comment, sizeof r.Comment), std::string(257, 'a'));
}

TEST(KeyRecordText, IdentifiersUseTheHashZeroFourFormat)
{
    // The width of four includes the 0x, giving at least two lowercase digits; 256 shows that
    // longer identifiers grow instead of being cut.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "0x01"}, {10, "0x0a"}, {26, "0x1a"}, {255, "0xff"}, {256, "0x100"}};
    for (const auto& [id, text] : cases)
        EXPECT_EQ(formatKeyId(id), text);
}
