// Saving one window's keys into a file that another window changed since: the
// three-way merge, the lock that keeps two saves apart, and the save itself.
#include "KeysFileFixtures.h"
#include "keystore/KeysFile.h"
#include "keystore/KeysFileLock.h"
#include "keystore/MergingSave.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk;
using namespace velk::test;

namespace {

// Keys named by a letter: the same letter is the same key (same identifier and
// material); "A6" and "B6" are two different keys that both carry identifier 6.
KeyRecord key(const std::string& name)
{
    // Takes the number after the letter, so "A6" gives 6. stoul throws if no digits follow, so a
    // mistyped name fails loudly.
    const auto id = static_cast<std::uint32_t>(std::stoul(name.substr(1)));
    // The name goes into the comment field, from where names() reads it back even after the merge
    // has given the key another identifier.
    KeyRecord r = makeKey(id, 1, name);
    // makeKey derives its bytes from the identifier alone, so A6 and B6 would have identical
    // material without this letter.
    r.KeyBytes[0] = static_cast<std::uint8_t>(name[0]);
    return r;
}

KeyStore keys(const std::vector<std::string>& names)
{
    KeyStore store;
    for (const std::string& n : names)
        store.push_back(key(n));
    return store;
}

// "A6" for key A6 as it was made, "A6=8" for key A6 saved with identifier 8.
std::vector<std::string> names(const KeyStore& store)
{
    std::vector<std::string> out;
    for (const KeyRecord& r : store) {
        const std::string name = fieldText(r.Comment, sizeof r.Comment);
        // Compares the stored identifier with the number in the comment, which still shows the one
        // the key was made with.
        const bool renumbered = r.KeyId != std::stoul(name.substr(1));
        out.push_back(renumbered ? name + "=" + std::to_string(r.KeyId) : name);
    }
    return out;
}

using Ids = std::vector<std::uint32_t>;

// One three-way merge: base is what the window last read, mine is its list now, and onDisk is what
// the file holds at the time of saving. Comparing each side with base tells a removal from a key
// that side never had.
struct MergeCase {
    const char* what;
    std::vector<std::string> base, mine, onDisk;
    std::vector<std::string> result; // "A6=7": key A6 saved with identifier 7
    Ids kept, removedElsewhere;
    std::uint32_t counterAfter; // from a counter of 5
};

TEST(KeysMerge, KeepsEveryKeyTheWindowDidNotRemoveItself)
{
    // In the fourth case A6 and B6 share an identifier. Counting from 5, 6 and 7 are taken in the
    // file, so A6 becomes 8 and the counter ends at 8. In the fifth, a1 collides with x1 and
    // becomes 6, while b2 is free to keep 2. A new key that keeps its own 6 also raises the
    // counter to 6, but a key kept from the file does not: y9 leaves it at 6. Keys from the file
    // come first in the result, then this window's additions.
    const MergeCase cases[] = {
        {"unchanged file: the window's list as it stands",
         {"a1", "b2", "c3"}, {"a1", "c3", "d4"}, {"a1", "b2", "c3"},
         {"a1", "c3", "d4"}, {}, {}, 5},
        {"a key added elsewhere is kept, this window's removal still applies",
         {"a1", "b2", "c3"}, {"a1", "b2"}, {"a1", "b2", "c3", "B6"},
         {"a1", "b2", "B6"}, {6}, {}, 5},
        {"a key removed elsewhere is not put back",
         {"a1", "b2", "c3"}, {"a1", "b2", "c3", "A6"}, {"a1", "c3"},
         {"a1", "c3", "A6"}, {}, {2}, 6},
        {"two windows' new keys with one identifier: this window's takes the next free",
         {"a1", "b2"}, {"a1", "b2", "A6"}, {"a1", "b2", "B6", "B7"},
         {"a1", "b2", "B6", "B7", "A6=8"}, {6, 7}, {}, 8},
        {"a file the window never read: all its keys stay, all the window's are added",
         {}, {"a1", "b2"}, {"x1", "y9"},
         {"x1", "y9", "a1=6", "b2"}, {1, 9}, {}, 6},
        {"a key the file already holds is not written twice",
         {}, {"a1", "b2"}, {"a1"},
         {"a1", "b2"}, {1}, {}, 5},
        {"removed both here and elsewhere: gone, nothing to report",
         {"a1", "b2"}, {"a1"}, {"a1"},
         {"a1"}, {}, {}, 5},
        {"a file emptied elsewhere keeps only this window's new key",
         {"a1"}, {"a1", "A6"}, {},
         {"A6"}, {}, {1}, 6},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeysMerge merge = mergeKeys(keys(c.base), keys(c.mine), keys(c.onDisk), 5);
        EXPECT_EQ(names(merge.result), c.result);
        // Lists keys in the file that base did not have, even one the window holds as well: in the
        // sixth case a1 is reported although it is written only once.
        EXPECT_EQ(merge.keptFromFile, c.kept);
        // Only a removal this window did not make itself is reported, so a key gone from both
        // sides leaves the list empty.
        EXPECT_EQ(merge.removedInFile, c.removedElsewhere);
        EXPECT_EQ(merge.counter, c.counterAfter);
    }
}

TEST(KeysMerge, SameKeyLooksAtWhatTheKeyIsNotAtBytesThatCarryNothing)
{
    // Algorithm 0 is DES, so only the first 8 of the 24 key bytes count. The changes below touch
    // the unused bytes, the link field and the text after the comment's end.
    const KeyRecord des = makeKey(3, 0, "des");
    KeyRecord copy = des;
    copy.KeyBytes[20] ^= 1;                         // beyond a DES key's 8 bytes
    std::memcpy(copy.Link, "XXXX", 4);
    copy.Comment[sizeof copy.Comment - 1] = 'z';   // after the terminating zero
    EXPECT_TRUE(sameKey(des, copy));
    // Index 7 is the last byte that counts for DES, so this pins the edge of the comparison.
    copy.KeyBytes[7] ^= 1;
    EXPECT_FALSE(sameKey(des, copy));

    KeyRecord triple = makeKey(3, 1, "3des");
    KeyRecord other = triple;
    // The same byte that was ignored for DES matters for a triple key, which uses all 24.
    other.KeyBytes[20] ^= 1;
    EXPECT_FALSE(sameKey(triple, other));
    other = triple;
    other.KeyId = 9;
    EXPECT_FALSE(sameKey(triple, other));
    // Ignoring the identifier lets a key be recognised by its material after it was renumbered.
    EXPECT_TRUE(sameKey(triple, other, /*ignoreId=*/true));

    // 6 and 7 are in use, so the first gap after 5 is 8, although 9 is taken further on.
    EXPECT_EQ(nextFreeKeyId(5, {6, 7, 9}), 8u);
    // Adding one to the highest value wraps to 0, which is skipped, and 1 is taken, so the search
    // ends at 2.
    EXPECT_EQ(nextFreeKeyId(0xffffffffu, {1}), 2u) << "0 never names a key";
}

TEST(KeysFileLock, OneSaveAtATimeForEverySpellingOfAFile)
{
    const std::string folder = makeTempFolder("lock");
    const std::string link = makeTempFolder("lock-link");
    ASSERT_EQ(::symlink((folder + "keys.velk").c_str(), (link + "keys.velk").c_str()), 0);
    // The plain path, a path with "." and "..", and a path through a link all lead to one file, so
    // the lock must be keyed on the resolved file and not on the text. The folder "sub" has to
    // exist for "sub/.." to resolve; creating it again in later rounds just fails, which is
    // harmless.
    for (const std::string& other : {folder + "keys.velk", folder + "./sub/../keys.velk",
                                     link + "keys.velk"}) {
        SCOPED_TRACE(other);
        ::mkdir((folder + "sub").c_str(), 0700);
        // Declared inside the loop, so it is released at the end of each round. The next round
        // could not acquire it otherwise.
        KeysFileLock first(folder + "keys.velk");
        ASSERT_TRUE(first.acquire());
        {
            KeysFileLock second(other);
            // Both objects live in one process here. Classic fcntl record locks belong to the
            // process and would let the second one through, so the lock must hold between objects
            // as well as between processes.
            EXPECT_FALSE(second.acquire(50)) << "held by the first";
        }
        KeysFileLock elsewhere(folder + "other.velk");
        EXPECT_TRUE(elsewhere.acquire(50)) << "another file is not held";
    }
    KeysFileLock again(folder + "keys.velk");
    // Every lock from the loop has gone out of scope by now.
    EXPECT_TRUE(again.acquire(50)) << "released with its owner";
    EXPECT_TRUE(readFile(folder + "keys.velk").empty()) << "nothing written beside the keys";
}

TEST(MergingSave, WritesTheMergeAndRefusesADamagedOrBusyFile)
{
    const std::string folder = makeTempFolder("msave");
    const std::string path = folder + "keys.velk";
    writeFile(path, keysFileBytes({key("a1"), key("b2"), key("B6")}));
    // Compared with the base of a1 and b2, this window removed b2 and added A6, while the file
    // gained B6. Identifier 6 is taken by B6, so A6 is saved as 7.
    MergingSaveResult saved = SaveKeysFileMerging(path, keys({"a1", "b2"}), keys({"a1", "A6"}), 6);
    ASSERT_EQ(saved.outcome, KeysFileOutcome::Saved);
    KeyStore back;
    std::uint32_t counter = 0;
    ASSERT_EQ(LoadKeysFile(path, back, counter), KeysFileOutcome::Loaded);
    EXPECT_EQ(names(back), (std::vector<std::string>{"a1", "B6", "A6=7"}));

    // A file that is not there is written; one that cannot be read is left alone.
    const std::string fresh = folder + "fresh.velk";
    EXPECT_EQ(SaveKeysFileMerging(fresh, {}, keys({"a1"}), 1).outcome, KeysFileOutcome::Saved);
    // The header says 324 but the file has 326 bytes, so it no longer counts as a keys file.
    const std::string damaged = keysFileBytes({key("a1")}) + "zz";
    writeFile(path, damaged);
    EXPECT_EQ(SaveKeysFileMerging(path, {}, keys({"c3"}), 3).outcome, KeysFileOutcome::LengthMismatch);
    EXPECT_EQ(readFile(path), damaged) << "a damaged file may still hold keys";
    // A folder in the place of the file exists but cannot be read, which must not be mistaken for
    // a missing file that may be created.
    ASSERT_EQ(::mkdir((folder + "dir.velk").c_str(), 0700), 0);
    EXPECT_EQ(SaveKeysFileMerging(folder + "dir.velk", {}, keys({"c3"}), 3).outcome,
              KeysFileOutcome::CannotOpen);

    writeFile(path, keysFileBytes({key("a1")}));
    KeysFileLock other(path);
    ASSERT_TRUE(other.acquire());
    const pid_t child = fork(); // the lock binds other processes, as another window
    ASSERT_GE(child, 0);
    if (child == 0) {
        const MergingSaveResult late = SaveKeysFileMerging(path, {}, keys({"c3"}), 3);
        // The busy flag tells a save that gave up on the lock from one that failed on the file.
        // _exit runs no destructors, so the child's copy of the lock object does not release the
        // parent's lock.
        _exit(late.busy && late.outcome != KeysFileOutcome::Saved ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(path), keysFileBytes({key("a1")}));
}

// Windows in two processes, each adding its keys one by one as a user would (read
// the file, add a key, save): every key reaches the file, each under its own
// identifier, however their saves fall together.
TEST(MergingSave, ConcurrentSavesLoseNoKey)
{
    const std::string path = makeTempFolder("race") + "keys.velk";
    // The file starts valid but without records, so the first loads leave the store empty and the
    // counter at 0.
    writeFile(path, keysFileBytes({}));
    constexpr int kProcesses = 3;
    constexpr int kKeysEach = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kKeysEach; ++i) {
                // The snapshot this save is compared with. Another process may change the file
                // between this load and the save, and the merge has to bring both changes
                // together.
                KeyStore base;
                std::uint32_t counter = 0;
                LoadKeysFile(path, base, counter);
                KeyStore mine = base;
                // Every process numbers from its own counter, so identifiers collide.
                mine.push_back(makeKey(counter + 1, 1, "p" + std::to_string(p) + "k" + std::to_string(i)));
                // A save that gave up waiting for the lock counts as a failure too, so all the
                // processes must get their turn in time.
                if (SaveKeysFileMerging(path, base, mine, counter).outcome != KeysFileOutcome::Saved)
                    _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    // All the writers must have ended before the file is read, or the count could come up short.
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    KeyStore back;
    std::uint32_t counter = 0;
    ASSERT_EQ(LoadKeysFile(path, back, counter), KeysFileOutcome::Loaded);
    EXPECT_EQ(back.size(), std::size_t{kProcesses * kKeysEach});
    // Each comment, such as p0k14, is made once, so a smaller set means that a key was written
    // twice. With the total of 45 checked above, a duplicate cannot hide a lost key.
    std::set<std::string> comments;
    std::set<std::uint32_t> ids;
    for (const KeyRecord& r : back) {
        comments.insert(fieldText(r.Comment, sizeof r.Comment));
        ids.insert(r.KeyId);
    }
    EXPECT_EQ(comments.size(), back.size()) << "every key once";
    EXPECT_EQ(ids.size(), back.size()) << "identifiers unique in the file";
}

} // namespace
