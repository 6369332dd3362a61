/*
 * Drives loading, searching and saving of keys files against real files in temporary folders, and
 * checks the outcome together with what each call leaves in the store, the counter and the folder.
 * Most tests write raw bytes from the fixtures, call the function, and compare with values set
 * beforehand, so an output that should stay untouched shows any change. Tests that need a resource
 * limit fork a child, set the limit there and pass the verdict back as an exit status, which keeps
 * the limit out of the test process. Sparse files stand for very large ones.
 */
#include "KeysFileFixtures.h"
#include "keystore/KeysFile.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk;
using namespace velk::test;

namespace {

// One damaged file: the label appears in a failure message, and the same outcome is expected from
// both loading and searching.
struct BadFileCase {
    const char* label;
    std::string bytes;
    KeysFileOutcome expected;
};

std::vector<BadFileCase> badFiles()
{
    const std::string two = keysFileBytes({makeKey(1), makeKey(2)});
    // One whole record and 100 stray bytes: 4 + 320 + 100 = 424. The header is then overwritten
    // with 424, so it agrees with the file size, and only the record area of 420 bytes, which is
    // not a multiple of 320, shows the damage.
    std::string fragment = keysFileBytes({makeKey(1)}) + std::string(100, 'x');
    const std::uint32_t fragmentLength = static_cast<std::uint32_t>(fragment.size());
    std::memcpy(fragment.data(), &fragmentLength, 4);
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
        // Starts with a key in the store, so that finding it empty afterwards proves the failed
        // load cleared it instead of merely adding nothing.
        KeyStore store{makeKey(42)};
        std::uint32_t counter = 7;
        EXPECT_EQ(LoadKeysFile(path, store, counter), c.expected);
        EXPECT_TRUE(store.empty());
        EXPECT_EQ(counter, 7u);
        // Identifier 99 marks the output record, and it survives only if the failed search writes
        // nothing to it.
        KeyRecord found = makeKey(99);
        EXPECT_EQ(FindKeyInFile(path, 1, found), c.expected);
        EXPECT_EQ(found.KeyId, 99u) << "a damaged file must not yield a key";
    }
}

TEST(KeysFile, CorruptionTextsNameThePathOnlyWhenTooShort)
{
    EXPECT_EQ(keysFileCorruptionText(KeysFileOutcome::TooShort, "/media/k.velk"),
              "ERROR! KEYS FILE\n/media/k.velk\nCORRUPTED! UNABLE TO USE IT!");
    EXPECT_EQ(keysFileCorruptionText(KeysFileOutcome::LengthMismatch, "/media/k.velk"),
              "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!");
    for (const KeysFileOutcome other : {KeysFileOutcome::CannotOpen, KeysFileOutcome::NotFound,
                                        KeysFileOutcome::NoRecords, KeysFileOutcome::Loaded})
        EXPECT_EQ(keysFileCorruptionText(other, "/media/k.velk"), "");
}

TEST(KeysFile, HeaderOnlyFileHasNoRecords)
{
    const std::string path = makeTempFolder("empty") + "k.velk";
    // The file is four bytes holding the number 4, which is well formed: the header counts itself.
    writeFile(path, keysFileBytes({}));
    KeyStore store;
    std::uint32_t counter = 3;
    EXPECT_EQ(LoadKeysFile(path, store, counter), KeysFileOutcome::NoRecords);
    EXPECT_EQ(counter, 3u);
    KeyRecord found;
    // The same file gives two outcomes: loading reports that there are no records, while searching
    // reports only that the key was not found.
    EXPECT_EQ(FindKeyInFile(path, 0, found), KeysFileOutcome::NotFound);
    EXPECT_EQ(LoadKeysFile(path + ".missing", store, counter), KeysFileOutcome::CannotOpen);
    // On Linux a folder can be opened for reading, so a successful open alone is not enough to
    // accept a path.
    EXPECT_EQ(LoadKeysFile(makeTempFolder("dir"), store, counter), KeysFileOutcome::CannotOpen);
}

TEST(KeysFile, SaveThenLoadGivesTheSameBytesAndRecords)
{
    const std::string path = makeTempFolder("save") + "k.velk";
    KeyStore store{makeKey(1, 0, "first"), makeKey(9, 7, "seven means 3DES"), makeKey(3)};
    ASSERT_EQ(SaveKeysFile(path, store), KeysFileOutcome::Saved);

    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 4u + 320u * 3u);
    // Compares with bytes built by the fixture, not with a second save, so a change in the file
    // layout fails here even if saving and loading still agree with each other.
    EXPECT_EQ(bytes, keysFileBytes({store.begin(), store.end()}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Key material is in this file, so group and others get no access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    KeyStore loaded;
    std::uint32_t counter = 0;
    ASSERT_EQ(LoadKeysFile(path, loaded, counter), KeysFileOutcome::Loaded);
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&loaded[i], &store[i], sizeof(KeyRecord)), 0);
    // Algorithm 7 is neither 0 nor 1 but still reads as 3DES, and the number itself survives the
    // round trip, as the memcmp above shows.
    EXPECT_STREQ(algorithmName(loaded[1].Algorithm), "3DES");
    EXPECT_STREQ(algorithmName(loaded[0].Algorithm), "DES");

    KeyStore none;
    // Saving an empty store over three records must shrink the file from 964 bytes to the bare
    // header. A save that wrote in place without truncating would leave old keys behind it.
    ASSERT_EQ(SaveKeysFile(path, none), KeysFileOutcome::Saved);
    EXPECT_EQ(readFile(path), std::string("\x04\0\0\0", 4));
}

TEST(KeysFile, OnlyTheLastRecordRaisesTheCounter)
{
    const std::string path = makeTempFolder("counter") + "k.velk";
    writeFile(path, keysFileBytes({makeKey(9), makeKey(3)}));
    // The file holds identifiers 9 and then 3. A counter of 5 stays 5 although 9 is present, and 2
    // rises to 3. The last case needs an unsigned comparison: read as signed, 0xFFFFFFF0 is -16
    // and would be raised to 3.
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
    // The two records with identifier 5 differ in comment and algorithm, so the comment tells
    // which one was returned.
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
    // No shell expands the tilde here, so the save and the search must each do it themselves.
    // Without that, the file would land in a folder literally called "~".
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
    // The limit is set in the child because a lowered hard limit cannot be raised again by an
    // ordinary process and would affect the tests that follow.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit. With the signal ignored, the write
        // fails with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Three records need 964 bytes, so the limit of 400 is reached partway through the second
        // record.
        rlimit limit{400, 400};
        setrlimit(RLIMIT_FSIZE, &limit);
        KeyStore bigger{makeKey(1), makeKey(2), makeKey(3)};
        // _exit leaves without running exit handlers or flushing output buffers copied from the
        // parent, which would otherwise print twice.
        _exit(SaveKeysFile(path, bigger) == KeysFileOutcome::CannotOpen ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed save must be reported";
    EXPECT_EQ(readFile(path), old);
    std::size_t entries = 0;
    // The iterator skips "." and "..", so the count is one when only k.velk is there.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file may stay behind";

    KeyStore store{makeKey(1)};
    // Missing parent folders are not created by a save.
    EXPECT_EQ(SaveKeysFile(folder + "no/such/folder/k.velk", store), KeysFileOutcome::CannotOpen);
}

TEST(KeyRecordText, FieldsReadUpToTheirZeroOrTheirEnd)
{
    KeyRecord r = makeKey(1);
    // Fills all 25 bytes and leaves no terminating zero, so the reader must stop at the field size
    // it is given.
    std::memset(r.CreationDate, 'D', sizeof r.CreationDate);
    EXPECT_EQ(fieldText(r.CreationDate, sizeof r.CreationDate), std::string(25, 'D'));

    // A comment too long for its field is cut at a character boundary.
    const std::string comment = std::string(257, 'a') + "\xC3\xA9" + "tail";
    // The accented letter takes two bytes, C3 A9. A cut that counted bytes alone could keep C3
    // without A9 and leave invalid UTF-8, so the whole character is dropped and 257 letters
    // remain.
    setFieldText(r.Comment, sizeof r.Comment, comment);
    EXPECT_EQ(fieldText(r.Comment, sizeof r.Comment), std::string(257, 'a'));
}

TEST(KeyRecordText, IdentifiersUseTheHashZeroFourFormat)
{
    // Digits are lower case and padded to at least two, and larger numbers simply grow: 10 gives
    // 0x0a and 256 gives 0x100.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "0x01"}, {10, "0x0a"}, {26, "0x1a"}, {255, "0xff"}, {256, "0x100"}};
    for (const auto& [id, text] : cases)
        EXPECT_EQ(formatKeyId(id), text);
}

namespace {

// A sparse, well-formed keys file claiming `records` records of zeros.
std::string sparseKeysFile(const std::string& path, std::uint64_t records)
{
    // Computed in 64 bits and then narrowed for the header. The two agree only while the size fits
    // in 32 bits, which limits the record count a caller may ask for.
    const std::uint64_t size = 4 + 320 * records;
    const std::uint32_t total = static_cast<std::uint32_t>(size);
    writeFile(path, std::string(reinterpret_cast<const char*>(&total), 4));
    // Extending a file with truncate adds a hole that reads as zeros, so every record has
    // identifier 0 and next to no disk space is used.
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
}

// Ends the test binary if a call blocks: a hang must fail, not stall the run.
struct HangGuard {
    // After 20 seconds SIGALRM arrives, and its default action ends the process.
    HangGuard() { alarm(20); }
    // Cancels the pending alarm, which would otherwise strike a later test.
    ~HangGuard() { alarm(0); }
};

} // namespace

// A FIFO, a folder or a device where the keys file should be is not a keys file:
// nothing waits for a writer that never comes, and the outcome is cannot open.
TEST(KeysFile, NonRegularFilesCannotBeOpenedAndNothingWaits)
{
    const std::string folder = makeTempFolder("special");
    ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
    HangGuard guard;
    // Each path would trap a plain open and read differently: a FIFO without a writer blocks the
    // open, a folder opens but cannot be read, and /dev/zero never reaches an end.
    for (const std::string& path : {folder + "fifo", folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        KeyStore store;
        std::uint32_t counter = 0;
        EXPECT_EQ(LoadKeysFile(path, store, counter), KeysFileOutcome::CannotOpen);
        EXPECT_TRUE(store.empty());
        KeyRecord found;
        EXPECT_EQ(FindKeyInFile(path, 1, found), KeysFileOutcome::CannotOpen);
        // A save that replaces its target by renaming could succeed on the FIFO and destroy it, so
        // the kind of file has to be checked before anything is replaced.
        EXPECT_EQ(SaveKeysFile(path, KeyStore{makeKey(1)}), KeysFileOutcome::CannotOpen);
    }
    struct stat st {};
    ASSERT_EQ(lstat((folder + "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a failed save leaves the FIFO where it was";
}

// A well-formed file of 4 GB (sparse, so it costs no disk) claims 13 million keys.
// Reading it would take minutes and gigabytes: it cannot be opened, at once. The
// largest file that is read still loads whole.
TEST(KeysFile, FilesClaimingMoreRecordsThanTheLimitAreNotRead)
{
    const std::string folder = makeTempFolder("huge");
    // The largest count whose total still fits the 32-bit header: 4294967291 / 320 is 13421772
    // records, or 4294967044 bytes. The header is therefore correct, and only the record limit can
    // refuse the file.
    const std::string huge = sparseKeysFile(folder + "huge.velk", (UINT32_MAX - 4) / 320);
    // One record over the limit and, below, exactly at the limit, which fixes the boundary on both
    // sides.
    const std::string over = sparseKeysFile(folder + "over.velk", keysfile::kMaxRecords + 1);
    const std::string limit = sparseKeysFile(folder + "limit.velk", keysfile::kMaxRecords);
    for (const std::string& path : {huge, over}) {
        SCOPED_TRACE(path);
        KeyStore store;
        std::uint32_t counter = 0;
        EXPECT_EQ(LoadKeysFile(path, store, counter), KeysFileOutcome::CannotOpen);
        EXPECT_TRUE(store.empty());
        KeyRecord found;
        EXPECT_EQ(FindKeyInFile(path, 1, found), KeysFileOutcome::CannotOpen);
    }
    KeyStore store;
    std::uint32_t counter = 0;
    EXPECT_EQ(LoadKeysFile(limit, store, counter), KeysFileOutcome::Loaded);
    EXPECT_EQ(store.size(), keysfile::kMaxRecords);
    FreeKeyStore(store);
}

// Memory that runs out while the records are read is a failed read that leaves
// the store empty, not a crash.
TEST(KeysFile, RunningOutOfMemoryWhileReadingIsAFailedRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reports allocation failures itself";
#else
    const std::string path = sparseKeysFile(makeTempFolder("memory") + "k.velk", keysfile::kMaxRecords);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for the program as it stands plus a few megabytes, not for 20 MB of keys.
        std::ifstream statm("/proc/self/statm");
        // The first number in statm is the total size of the address space in pages. It is read in
        // the child just before the limit is set, so the allowance starts from the real size at
        // that moment.
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE))
                            + 4 * 1024 * 1024;
        const rlimit limit{room, room};
        // RLIMIT_AS covers the whole address space, so a large allocation beyond the allowance
        // fails and surfaces in C++ as std::bad_alloc.
        setrlimit(RLIMIT_AS, &limit);
        KeyStore store;
        std::uint32_t counter = 0;
        const KeysFileOutcome outcome = LoadKeysFile(path, store, counter);
        // An exception that escaped the load would not reach this line with a zero status, so the
        // parent sees both a crash and a wrong outcome as failures.
        _exit(outcome == KeysFileOutcome::CannotOpen && store.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

// A keys file reached through a symbolic link (to a removable drive, say) is saved
// where the link points; the link stays a link, and nothing else is left in either
// folder.
TEST(KeysFile, SavingThroughASymbolicLinkWritesItsTarget)
{
    struct Case {
        const char* what;
        bool relative;
        bool chain;
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute link", false, false, true},
        {"relative link", true, false, true},
        {"link to a link", false, true, true},
        {"link to a file not yet made", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string drive = makeTempFolder("drive");
        const std::string home = makeTempFolder("home");
        const std::string target = drive + "keys.velk";
        // Without this file the link dangles, and the save has to create the target instead of
        // replacing the link.
        if (c.targetExists)
            writeFile(target, keysFileBytes({makeKey(1)}));
        // Searching from size - 2 steps over the trailing slash and finds the one before the last
        // folder name. For "/tmp/driveX/" this gives "../driveX/keys.velk", which works because
        // the system resolves it from the link's own folder and both temporary folders share a
        // parent.
        std::string pointsAt = c.relative ? "../" + drive.substr(drive.rfind('/', drive.size() - 2) + 1)
                                                + "keys.velk"
                                          : target;
        // The save must follow two steps here: keys.velk to middle, then middle to the file on the
        // drive. Stopping after one would replace the middle link.
        if (c.chain) {
            ASSERT_EQ(symlink(target.c_str(), (home + "middle").c_str()), 0);
            pointsAt = home + "middle";
        }
        const std::string link = home + "keys.velk";
        ASSERT_EQ(symlink(pointsAt.c_str(), link.c_str()), 0);

        const KeyStore store{makeKey(1), makeKey(2)};
        ASSERT_EQ(SaveKeysFile(link, store), KeysFileOutcome::Saved);
        struct stat st {};
        // lstat describes the link itself. The later stat on the target checks the file that was
        // written.
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link must stay a link";
        EXPECT_EQ(readFile(target), keysFileBytes({makeKey(1), makeKey(2)}));
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // The mask 07777 also covers the set-user, set-group and sticky bits, so none of them may
        // be set either.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(drive))
            ++entries;
        EXPECT_EQ(entries, 1u);
    }
}
