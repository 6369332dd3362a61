// Temporary names of killed runs: found through the user's journal at the next
// start, wiped there in whatever folder, and nothing else ever taken for one.
#include "platform/files/FileLayer.h"
#include "platform/files/LeftoverFiles.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/TemporaryJournal.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::test {
namespace {

// Leaves temporaries behind by letting forked children die or linger, then calls
// wipeJournaledTemporaries as a starting program would and looks at which files remain. Children
// are needed because a temporary's fate depends on whether the process that entered it still
// lives. File layers force named temporaries or a death at the rename, and pipes hold a child at a
// known point while the parent checks. A child must be reaped with waitpid before a sweep is
// expected to remove its files.
std::vector<std::string> temporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string_view(entry->d_name).ends_with(".velk-part"))
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // readdir gives no fixed order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// The file system of a run: unnamed files refused where `namedOnly`, and the
// process killed by the rename that would give the finished file its name.
class KilledAtRename final : public FileLayer {
public:
    // Unlike NoUnnamedFiles, this layer does not install itself. The forked child does that, so
    // the parent's file layer stays as it was.
    explicit KilledAtRename(bool namedOnly) : m_namedOnly(namedOnly) {}
    int open(const std::string& path, int flags, mode_t mode) override
    {
        // O_TMPFILE is made of several bits and shares one with O_DIRECTORY. Comparing against the
        // whole mask keeps an ordinary open of a directory from being refused.
        if (m_namedOnly && (flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return FileLayer::open(path, flags, mode);
    }
    // SIGKILL cannot be caught, so no destructor or handler runs and the finished temporary keeps
    // its name. The return merely satisfies the signature.
    int rename(const std::string&, const std::string&) override
    {
        ::raise(SIGKILL);
        return -1;
    }

private:
    bool m_namedOnly;
};

// Refuses unnamed files, as file systems without O_TMPFILE do.
class NoUnnamedFiles final : public FileLayer {
public:
    NoUnnamedFiles() { setFileLayer(this); }
    ~NoUnnamedFiles() override { setFileLayer(nullptr); }
    int open(const std::string& path, int flags, mode_t mode) override
    {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return FileLayer::open(path, flags, mode);
    }
};

// A child that writes `text` to `target` through ReplacingFile and dies with
// SIGKILL once the file lies finished under its temporary name.
void writeAndDieAtRename(const std::string& target, const std::string& text, bool namedOnly)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KilledAtRename layer(namedOnly);
        setFileLayer(&layer);
        ReplacingFile file(target, {});
        if (file.create() && file.write(text.data(), text.size()))
            file.commit();
        // Reached if a step failed or commit came back without a rename. The parent then sees a
        // normal exit instead of SIGKILL and fails. Using _exit also keeps the child from running
        // on into the parent's tests.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A failed assertion here leaves this helper but not the calling test, which goes on to check
    // for itself that exactly one temporary was left.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer did not die at the rename";
}

TEST(TemporaryJournal, NextStartWipesWhatAKilledRunLeftAndLeavesLookAlikesAlone)
{
    struct {
        const char* name;
        bool namedOnly;
        bool targetExists;
    } cases[] = {
        {"file system without unnamed files, new output", true, false},
        {"file system without unnamed files, replacing", true, true},
        {"unnamed file linked beside the output it replaces", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = makeTempFolder("killed");
        const std::string target = folder + "plain.txt";
        if (c.targetExists)
            writeFile(target, "old plain");
        writeAndDieAtRename(target, "the whole plain text", c.namedOnly);
        const std::vector<std::string> left = temporariesIn(folder);
        ASSERT_EQ(left.size(), 1u) << "the kill left no temporary to find";
        // The full text shows that the child died after its writes, so the sweep below has a
        // complete file to deal with, not a fragment.
        EXPECT_EQ(readFile(folder + left[0]), "the whole plain text");
        // The user's own files of the same name form, one even made for this target.
        writeFile(folder + ".x.abcdefghij.velk-part", "the user's own");
        writeFile(folder + ".plain.txt.Ab3dEfGh12.velk-part", "also the user's");

        // A complete, successful replacement in the same folder, run between the kill and the
        // sweep, must not touch the leftover.
        ReplacingFile unrelated(folder + "other.txt", {});
        ASSERT_TRUE(unrelated.create() && unrelated.write("x", 1) && unrelated.commit());
        EXPECT_TRUE(fileExists(folder + left[0])) << "only a start wipes leftovers";

        wipeJournaledTemporaries();
        EXPECT_FALSE(fileExists(folder + left[0]));
        EXPECT_EQ(readFile(folder + ".x.abcdefghij.velk-part"), "the user's own");
        EXPECT_EQ(readFile(folder + ".plain.txt.Ab3dEfGh12.velk-part"), "also the user's");
        // The sweep must not finish the interrupted replacement either: an absent target stays
        // absent, and an existing one keeps its old text.
        EXPECT_EQ(fileExists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(readFile(target), "old plain");
        }
    }
}

TEST(TemporaryJournal, ATemporaryOfALivingProcessStaysUntilItEnds)
{
    const std::string folder = makeTempFolder("living");
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this layer the temporary could be an unnamed file, which the directory listing
        // could not show.
        NoUnnamedFiles layer;
        ReplacingFile file(folder + "child.txt", {});
        if (!file.create() || !file.write("child's", 7))
            _exit(1);
        char byte = 0;
        // The child reports that its temporary exists, then blocks until released. It takes a byte
        // to release it: the child holds its own copy of the pipe's write end, so the parent
        // closing its end would not give end-of-file.
        if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0)
            _exit(1);
        _exit(1); // never renamed: dies as a kill would leave it, descriptor closed
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(temporariesIn(folder).size(), 1u);

    // This process's own temporary, and the child's, while both run.
    {
        NoUnnamedFiles layer;
        // Declared after the layer and so destroyed before it, which keeps the layer in place for
        // the file's whole life.
        ReplacingFile own(folder + "own.txt", {});
        ASSERT_TRUE(own.create() && own.write("own", 3));
        ASSERT_EQ(temporariesIn(folder).size(), 2u);
        wipeJournaledTemporaries();
        // Both temporaries must survive: one belongs to the sweeping process itself, the other to
        // a child that is still blocked on its pipe.
        EXPECT_EQ(temporariesIn(folder).size(), 2u);
        ASSERT_TRUE(own.commit());
    }
    EXPECT_EQ(readFile(folder + "own.txt"), "own");
    ASSERT_EQ(temporariesIn(folder).size(), 1u);

    // Ended: its descriptor is closed, but its entry is still in the journal.
    ASSERT_EQ(write(release[1], &byte, 1), 1);
    int status = 0;
    // Waiting first makes sure the child has really ended. A sweep sent straight after the release
    // byte could still find it alive.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    wipeJournaledTemporaries();
    EXPECT_TRUE(temporariesIn(folder).empty());
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST(TemporaryJournal, ProcessesEnteringAtOnceWhileOthersSweepLoseNoEntry)
{
    const std::string folder = makeTempFolder("concurrent");
    constexpr int kWriters = 4;
    constexpr int kEach = 25;
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0; n < kEach; ++n) {
                const std::string path = folder + "w" + std::to_string(w) + "-" + std::to_string(n);
                // The name is entered before the file is created, so there is no moment at which
                // the file exists without an entry.
                if (!journalTemporary(path))
                    _exit(1);
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0 || ::write(fd, "t", 1) != 1)
                    _exit(1);
                ::close(fd);
                // Renamed away at once, as most are: each sweep then rewrites the journal.
                const std::string placed = path + "-placed";
                // No file is ever made under this second name. Entering and forgetting it just
                // makes the journal change while other processes add to it and sweep.
                if (!journalTemporary(placed))
                    _exit(1);
                forgetTemporary(placed);
            }
            char byte = 0;
            // The writer's descriptors are closed by now, yet its 25 files must stay until it
            // exits. It therefore waits here, alive, while the parent sweeps and counts.
            if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0)
                _exit(1);
            _exit(0);
        }
        writers.push_back(child);
    }
    // Starts of other programs rewrite the journal meanwhile.
    int done = 0;
    // With a blocking pipe the parent would stop in read. Now an empty pipe fails at once, the
    // inner loop ends and the next sweep begins, so sweeps keep overlapping with the writers'
    // entries.
    fcntl(ready[0], F_SETFL, O_NONBLOCK);
    while (done < kWriters) {
        wipeJournaledTemporaries();
        char byte = 0;
        while (read(ready[0], &byte, 1) == 1)
            ++done;
    }
    writeFile(folder + "never-entered", "stays");
    wipeJournaledTemporaries();
    // 4 writers with 25 files each make 100, and the file that was never entered makes 101.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
              kWriters * kEach + 1)
        << "a living writer's temporary was wiped";

    // The writers share one pipe and each takes a single byte, so four bytes release all four in
    // whatever order they read.
    for (int w = 0; w < kWriters; ++w) {
        char byte = 0;
        ASSERT_EQ(write(release[1], &byte, 1), 1);
    }
    for (pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A writer exits with 0 only if every journal entry, open and write of its loop worked, so
        // a failure there is not mistaken for a lost entry.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    wipeJournaledTemporaries();
    // With all writers gone, their 100 files must be wiped. Any count above 1 means that a sweep
    // or another writer overwrote an entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "an entry was lost: its temporary outlived its writer";
    EXPECT_EQ(readFile(folder + "never-entered"), "stays");
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

} // namespace
} // namespace velk::test
