// What killed runs leave under temporary names: wiped by the next run, and
// nothing that is not provably a leftover.
#include "platform/files/FileLayer.h"
#include "platform/files/LeftoverFiles.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/TemporaryJournal.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velk::test {
namespace {

std::vector<std::string> temporaryNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as one without temporary files.
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (isTemporaryName(entry->d_name))
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

TEST(LeftoverFiles, TemporaryNamesAreRecognisedAndNothingElse)
{
    const std::string made = temporaryNameFor("notes.txt");
    EXPECT_TRUE(isTemporaryName(made)) << made;
    // Two calls for one name must differ, so that two writers of the same file do not share a
    // temporary file.
    EXPECT_NE(made, temporaryNameFor("notes.txt"));
    // File names on Linux are limited to 255 bytes, so a long name has to be shortened to leave
    // room for the random part and the suffix, and must still be recognised.
    EXPECT_TRUE(isTemporaryName(temporaryNameFor(std::string(300, 'n'))));
    EXPECT_LE(temporaryNameFor(std::string(300, 'n')).size(), 255u);
    // Near misses, each breaking one part of the pattern: another program's suffix, an empty name
    // part, a character outside letters and digits, no leading dot, or an extra ending.
    for (const char* other : {"notes.txt", ".notes.txt.Ab3dE6.part", "..Ab3dEfGh12.velk-part",
                              ".notes.Ab3dEfGh1!.velk-part", "notes.Ab3dEfGh12.velk-part",
                              ".notes.Ab3dEfGh12.velk-part.bak"})
        EXPECT_FALSE(isTemporaryName(other)) << other;
}

TEST(LeftoverFiles, OnlyProvableLeftoversAreWiped)
{
    const std::string folder = makeTempFolder("leftover");
    const std::string killed = folder + temporaryNameFor("plain.txt");
    writeFile(killed, "the whole plain text");
    // Each of these is kept: in use, shared, not a file, or not a name of ours.
    const std::string held = folder + temporaryNameFor("held.txt");
    writeFile(held, "still being written");
    // An open descriptor is enough to mark the file as in use, even read-only and without a lock.
    // It has to stay open until the wipe is over.
    const int holder = ::open(held.c_str(), O_RDONLY);
    const std::string shared = folder + temporaryNameFor("shared.txt");
    writeFile(shared, "two names");
    // The second name shares the same data, so overwriting the file through its temporary name
    // would destroy what other-name holds.
    ASSERT_EQ(::link(shared.c_str(), (folder + "other-name").c_str()), 0);
    const std::string linked = folder + temporaryNameFor("link");
    // The link points at a name that does not exist in this folder, so following it would find
    // nothing.
    ASSERT_EQ(::symlink("plain.txt", linked.c_str()), 0);
    const std::string subfolder = folder + temporaryNameFor("dir");
    ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);
    const std::string foreign = folder + ".plain.txt.Ab3dE6.part";
    writeFile(foreign, "someone else's");

    wipeLeftoversIn(folder, isTemporaryName);

    EXPECT_FALSE(fileExists(killed));
    EXPECT_EQ(readFile(held), "still being written");
    EXPECT_EQ(readFile(shared), "two names");
    struct stat st {};
    // lstat sees the link itself. Since its target is absent, stat would fail even with the link
    // still in place.
    EXPECT_EQ(::lstat(linked.c_str(), &st), 0);
    EXPECT_EQ(::lstat(subfolder.c_str(), &st), 0);
    EXPECT_EQ(readFile(foreign), "someone else's");
    ::close(holder);
}

// Sees what the wipe writes and whether it is flushed.
class WatchingLayer final : public FileLayer {
public:
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override
    {
        const auto* bytes = static_cast<const char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            nonZero += bytes[i] != 0;
        // Counts only a write that continues exactly where the last counted one ended, so the
        // total is the length of an unbroken run from the start of the file.
        if (offset == static_cast<off_t>(written))
            written += size;
        return FileLayer::pwrite(fd, data, size, offset);
    }
    int fdatasync(int fd) override
    {
        // Remembers how much had been written at the latest flush. If this equals the final total,
        // no counted write came after it.
        flushedAfter = written;
        return FileLayer::fdatasync(fd);
    }
    std::size_t written = 0;
    std::size_t nonZero = 0;
    std::size_t flushedAfter = 0;
};

TEST(LeftoverFiles, LeftoverIsOverwrittenAndFlushedBeforeItIsRemoved)
{
    const std::string folder = makeTempFolder("leftover");
    const std::string name = temporaryNameFor("secret");
    writeFile(folder + name, std::string(100000, 's'));
    WatchingLayer layer;
    // The layer is a local object used through a global pointer, so it must be reset before this
    // function returns.
    setFileLayer(&layer);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(wipeLeftoverFile(folderFd, name));
    ::close(folderFd);
    setFileLayer(nullptr);
    EXPECT_EQ(layer.written, 100000u);
    // The wipe writes zeros only; a single byte of another value would be counted.
    EXPECT_EQ(layer.nonZero, 0u);
    EXPECT_EQ(layer.flushedAfter, 100000u);
    EXPECT_FALSE(fileExists(folder + name));
}

// Slows every rename so that random kills land between linking the finished
// file under its temporary name and renaming it over the old one.
class SlowRename final : public FileLayer {
public:
    // With false, the unnamed route is refused, so that both ways of making the temporary file are
    // tested on a system that supports either.
    explicit SlowRename(bool unnamed) : m_unnamed(unnamed) {}
    int open(const std::string& path, int flags, mode_t mode) override
    {
        // O_TMPFILE consists of several bits and includes O_DIRECTORY, so the whole mask is
        // compared. Testing for any bit would also refuse a plain open of a folder.
        if (!m_unnamed && (flags & O_TMPFILE) == O_TMPFILE) {
            // The error a file system without unnamed files gives, which should send the writer to
            // its named fallback.
            errno = EOPNOTSUPP;
            return -1;
        }
        return FileLayer::open(path, flags, mode);
    }
    int rename(const std::string& from, const std::string& to) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        return FileLayer::rename(from, to);
    }

private:
    bool m_unnamed;
};

TEST(LeftoverFiles, RandomKillsLeaveTheOldOrNewFileAndOnlyOwnerOnlyLeftoversThatTheNextStartWipes)
{
    const std::string oldText(4096, 'o');
    const std::string newText(4096, 'n');
    // A fresh seed for each run varies the moments of the kills, so repeated runs cover more of
    // the write sequence.
    std::mt19937 random(std::random_device{}());
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named temporary file");
        const std::string folder = makeTempFolder("kills");
        const std::string target = folder + "plain.txt";
        int leftovers = 0;
        for (int run = 0; run < 40; ++run) {
            writeFile(target, oldText);
            ::chmod(target.c_str(), 0644);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                SlowRename layer(unnamed);
                setFileLayer(&layer);
                // Replaces the file over and over until the kill arrives. The loop has no other
                // way out than a failure, which exits with 1.
                for (;;) {
                    ReplacingFile file(target, {});
                    if (!file.create() || !file.write(newText.data(), newText.size()) || !file.commit())
                        _exit(1);
                }
            }
            // Waits 200 to 3199 microseconds, which spreads the kills over the start of the child
            // and several rounds of writing.
            std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // An exit with status 1 is not a signal, so a writer that failed by itself is not
            // taken for a killed one.
            ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";

            const std::string now = readFile(target);
            // The two texts have equal length but no letter in common, so a truncated or mixed
            // file matches neither.
            EXPECT_TRUE(now == oldText || now == newText);
            for (const std::string& name : temporaryNamesIn(folder)) {
                ++leftovers;
                struct stat st {};
                ASSERT_EQ(::lstat((folder + name).c_str(), &st), 0);
                // The target is set to 0644 before each run, so this also shows that a temporary
                // file does not take on wider rights while it is unfinished.
                EXPECT_EQ(st.st_mode & 0777, 0600u) << "a leftover others may read";
            }
            // No folder is passed: the leftovers must be found from the journal written before the
            // kill.
            wipeJournaledTemporaries(); // the next start
            EXPECT_TRUE(temporaryNamesIn(folder).empty());
        }
        // The number is printed but not checked, because the timing of the kills decides whether
        // any leftovers appear.
        std::printf("%s: %d leftovers in 40 kills\n", unnamed ? "unnamed" : "named", leftovers);
    }
}

} // namespace
} // namespace velk::test
