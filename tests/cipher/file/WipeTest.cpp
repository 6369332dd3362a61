// The secure wipe: passes, bytes per pass, refusals and progress.
#include "EngineFixture.h"

#include "cipher/file/WipePatterns.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::test {
namespace {

/// The real layer, with a chosen sector size, recording the flags the wipe asks
/// for and what it writes:
/// one entry per pass (ended by fdatasync) with the bytes written at each offset.
class CapturingLayer final : public FileLayer {
public:
    // alignedBuffer tells whether the memory address is a multiple of the sector size, which
    // direct I/O may demand besides an aligned offset and length.
    struct Write {
        std::uint64_t offset;
        std::size_t size;
        bool alignedBuffer;
    };
    struct Pass {
        std::vector<Write> writes;
        std::string bytes; // the image written, as far as `keepBytes` allows
    };

    // With keepBytes at 0 the offsets and sizes are still recorded but no image is kept, which
    // spares holding 35 copies of a large file.
    explicit CapturingLayer(std::size_t sector, std::size_t keepBytes = 1 << 20)
        : m_sector(sector), m_keepBytes(keepBytes)
    {
        setFileLayer(this);
    }
    ~CapturingLayer() override { setFileLayer(nullptr); }

    int open(const std::string& path, int flags, mode_t mode) override
    {
        // Recorded before the refusal, so a direct open that fails still counts as an attempt.
        openFlags.push_back(flags);
        if (refuseDirect && (flags & O_DIRECT)) {
            errno = EINVAL; // as file systems without direct I/O answer
            return -1;
        }
        // The sector size is chosen by the test, not the device: write through
        // the cache so that the device's own alignment cannot refuse the writes.
        lastFd = FileLayer::open(path, flags & ~O_DIRECT, mode);
        // Kept so that a test can ask about the lease on the very descriptor the wipe holds.
        return lastFd;
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override
    {
        // A pass begins with the first write after a sync, not with the sync itself, so the final
        // fdatasync leaves no empty pass behind.
        if (passes.empty() || closedPass) {
            passes.emplace_back();
            closedPass = false;
        }
        Pass& pass = passes.back();
        pass.writes.push_back({static_cast<std::uint64_t>(offset), size,
                               reinterpret_cast<std::uintptr_t>(data) % m_sector == 0});
        const auto end = static_cast<std::size_t>(offset) + size;
        // A write that ends beyond the limit is left out of the image whole, not cut. The resize
        // below fills a gap before the offset with zeros, so a skipped range shows as wrong bytes.
        if (end <= m_keepBytes) {
            if (pass.bytes.size() < end)
                pass.bytes.resize(end);
            pass.bytes.replace(static_cast<std::size_t>(offset), size,
                               static_cast<const char*>(data), size);
        }
        // The write is already recorded when it fails. With failOnWrite at 3 the first three
        // writes go through and each later one gets EIO; at -1 the count is not even raised.
        if (failOnWrite >= 0 && ++writeCount > failOnWrite) {
            errno = EIO;
            return -1;
        }
        return FileLayer::pwrite(fd, data, size, offset);
    }
    int fdatasync(int fd) override
    {
        closedPass = true;
        return FileLayer::fdatasync(fd);
    }
    std::size_t sectorSize(int) override { return m_sector; }

    std::vector<Pass> passes;
    std::vector<int> openFlags;
    int lastFd = -1;
    bool refuseDirect = false;
    int failOnWrite = -1; ///< writes that succeed before one fails
    int writeCount = 0;

private:
    std::size_t m_sector;
    std::size_t m_keepBytes;
    bool closedPass = true;
};

class EngineWipe : public EngineTest {};

TEST_F(EngineWipe, EachPassWritesThePatternOverWholeSectorsFromOffsetZero)
{
    const std::string path = folder + "thousand.bin";
    writeFile(path, sampleBytes(1000));
    CapturingLayer layer(512);
    ASSERT_EQ(wipeOne(path), 0);
    EXPECT_FALSE(fileExists(path));
    // An ASSERT, since the loop below indexes 35 entries.
    ASSERT_EQ(layer.passes.size(), 35u);

    for (std::size_t p = 0; p < 35; ++p) {
        SCOPED_TRACE("pass " + std::to_string(p + 1));
        const auto& pass = layer.passes[p];
        ASSERT_EQ(pass.bytes.size(), 1024u); // 1000 rounded up to two sectors
        ASSERT_EQ(pass.writes.front().offset, 0u);
        // Every pass repeats its 3 bytes, starting afresh at each sector.
        const std::string cycle = pass.bytes.substr(0, 3);
        // The inner i % 512 restarts the cycle at each sector. Byte 512 must equal cycle[0]; a
        // pattern running on without a break would have cycle[2] there, as 512 % 3 is 2.
        for (std::size_t i = 0; i < pass.bytes.size(); ++i)
            ASSERT_EQ(pass.bytes[i], cycle[(i % 512) % 3]) << "byte " << i;
        // Index 4 is the fifth pass. Indexes 4 to 30 are compared with the table; the four before
        // and the four after are held only to the three-byte cycle.
        if (p >= 4 && p <= 30) {
            const auto& fixed = kFixedWipePatterns[p];
            EXPECT_EQ(cycle, std::string(fixed.begin(), fixed.end()));
        }
    }
    EXPECT_EQ(layer.passes[4].bytes, std::string(1024, '\x55'));
    EXPECT_EQ(layer.passes[9].bytes, std::string(1024, '\0'));
    // Byte 510 begins a new cycle, as 510 % 3 is 0. The sector ends after two of its bytes, 92 49,
    // and the next sector starts again with 92 49 24. The length of 5 is given as for any raw
    // bytes.
    EXPECT_EQ(layer.passes[6].bytes.substr(510, 5), std::string("\x92\x49\x92\x49\x24", 5));
    EXPECT_EQ(layer.passes[7].bytes.substr(0, 6), std::string("\x49\x24\x92\x49\x24\x92", 6));
    EXPECT_EQ(layer.passes[8].bytes.substr(0, 6), std::string("\x24\x92\x49\x24\x92\x49", 6));
}

TEST_F(EngineWipe, LargeFilesGoOutInFewLargeAlignedWrites)
{
    const std::string path = folder + "large.bin";
    const std::size_t size = 3 * 1024 * 1024 + 5;
    writeFile(path, sampleBytes(size));
    // A limit of 0 keeps no bytes; this test is about the shape of the writes.
    CapturingLayer layer(4096, 0);
    ASSERT_EQ(wipeOne(path), 0);
    ASSERT_EQ(layer.passes.size(), 35u);
    // 3145733 bytes round up to 3149824, which is 3 MiB and one sector of 4096.
    const std::uint64_t rounded = (size + 4095) / 4096 * 4096;
    for (const auto& pass : layer.passes) {
        // Each write must begin where the one before ended, so neither gap nor overlap gets
        // through, and the last must end exactly at the rounded size.
        std::uint64_t next = 0;
        for (const auto& w : pass.writes) {
            EXPECT_EQ(w.offset, next);
            EXPECT_EQ(w.size % 4096, 0u);
            EXPECT_TRUE(w.alignedBuffer);
            next += w.size;
        }
        EXPECT_EQ(next, rounded);
        EXPECT_EQ(pass.writes.size(), 4u); // three of 1 MiB and the rest
    }
}

TEST_F(EngineWipe, ShowsTwoFiveEightUpToNinetySevenThenCompletesHidden)
{
    const std::string path = folder + "p.bin";
    writeFile(path, "x");
    ASSERT_EQ(wipeOne(path), 0);
    std::vector<unsigned> expected;
    // Integer division gives 2 for pass 1, 5 for pass 2, 8 for pass 3 and 97 for pass 34. The loop
    // stops short of 35 because the last pass shows no 100: the window is completed and hidden
    // instead.
    for (unsigned p = 1; p < 35; ++p)
        expected.push_back(p * 100 / 35);
    EXPECT_EQ(expected.front(), 2u);
    EXPECT_EQ(expected[2], 8u);
    EXPECT_EQ(expected.back(), 97u);
    EXPECT_EQ(progress.percents, expected);
    EXPECT_EQ(progress.steps(), (std::vector<std::string>{"start " + path + " keepOk=1",
                                                          "begin cancel=0", "stop", "finished",
                                                          "completed ok=0", "hide"}));
    EXPECT_FALSE(progressBusy);
    EXPECT_FALSE(cursor.busy);
}

TEST_F(EngineWipe, AnEmptyFileIsDeletedWithoutWritesOrWindow)
{
    const std::string path = folder + "empty";
    writeFile(path, "");
    CapturingLayer layer(512);
    EXPECT_EQ(wipeOne(path), 0);
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(layer.passes.empty());
    // rfind from position 0 returns 0 only when the entry begins with "start". Other entries are
    // allowed; what must not happen is a window being started.
    for (const auto& step : progress.log)
        EXPECT_NE(step.rfind("start", 0), 0u) << step;
}

TEST_F(EngineWipe, RefusesRelativePathsLinksFoldersAndMissingFilesUntouched)
{
    writeFile(folder + "target", "keep me");
    ASSERT_EQ(symlink((folder + "target").c_str(), (folder + "link").c_str()), 0);
    mkdir((folder + "dir").c_str(), 0700);
    // The folder becomes the current one so that the bare name "target" does lead to a file. Its
    // refusal is then due to the relative path and not to a missing file.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (const std::string& path :
         {std::string("target"), folder + "link", folder + "dir", folder + "absent"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(wipeOne(path), 1);
    }
    EXPECT_EQ(readFile(folder + "target"), "keep me");
    // The link is checked too: refusing it must neither follow it to the target nor delete the
    // link itself.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"dir", "link", "target"}));
    EXPECT_TRUE(progress.log.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(cursor.busy);
}

TEST_F(EngineWipe, AFileAnotherProcessHoldsOpenIsRefusedUntouched)
{
    const std::string path = folder + "busy.txt";
    writeFile(path, "in use elsewhere");
    // The child reports over ready that it has the file open, and holds it until release is
    // closed.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child first closes its own copy of the write end. As long as it held one, its read on
    // release would never see the end of the pipe and it would wait for ever.
    if (child == 0) {
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        char c = fd >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        // _exit leaves without the destructors and exit handlers inherited from the test process,
        // which would otherwise run a second time in the child.
        _exit(0);
    }
    char c = 0;
    // Waiting for this byte settles the order: the file is open in the child before the wipe is
    // tried.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    EXPECT_EQ(wipeOne(path), 1);

    ::close(release[1]);
    int status = 0;
    // Closing release ends the child's read. Once the child has been waited for, its descriptor is
    // surely closed, which the second wipe at the end depends on.
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0]})
        ::close(fd);
    EXPECT_EQ(readFile(path), "in use elsewhere");
    EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::InUse);
    EXPECT_TRUE(progress.log.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(cursor.busy);

    // Once nobody holds it, the same file is wiped.
    EXPECT_EQ(wipeOne(path), 0);
}

TEST_F(EngineWipe, AFileOpenedDuringTheWipeStopsItAfterThatPassAndStays)
{
    const std::string path = folder + "contested.bin";
    writeFile(path, sampleBytes(5000));
    CapturingLayer layer(512);
    pid_t opener = -1;
    // The callback runs inside the wipe, which therefore stands still while the other process gets
    // its open under way.
    progress.onPercent = [&](unsigned percent) {
        // Acts at the percentage of pass 3 and lets the others go by, so one child is forked.
        if (percent != wipePercent(3))
            return;
        opener = fork();
        if (opener == 0) {
            // Blocks until the wipe lets go of the file.
            const int fd = ::open(path.c_str(), O_RDONLY);
            _exit(fd >= 0 ? 0 : 1);
        }
        // While the wipe holds its write lease, F_GETLEASE answers F_WRLCK. Once the other open
        // has asked for the file, the kernel reports the type the lease must change to, and the
        // loop ends. Without the wait the wipe might move on before the open had arrived. The
        // limit is 5000 rounds of about a millisecond.
        for (int i = 0; i < 5000 && ::fcntl(layer.lastFd, F_GETLEASE) == F_WRLCK; ++i)
            usleep(1000);
    };
    EXPECT_EQ(wipeOne(path), 1);
    // An ASSERT, because waitpid with the initial -1 would wait for whichever child there is.
    ASSERT_GT(opener, 0);
    int status = 0;
    waitpid(opener, &status, 0);
    // The blocked open must succeed in the end, which shows that the wipe gave up the file when it
    // stopped.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The percentage of pass 3 set off the open, and the wipe ends with four passes written, well
    // short of 35.
    EXPECT_EQ(layer.passes.size(), 4u);
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::OpenedMidWipe);
    // The user has to learn that the file which stays is no longer whole.
    EXPECT_NE(describeFileFailure(lastOutcome.failure).find("part of its contents is already overwritten"),
              std::string::npos);
    EXPECT_EQ(progress.steps(), (std::vector<std::string>{"start " + path + " keepOk=1",
                                                          "begin cancel=0", "stop", "hide"}));
}

TEST_F(EngineWipe, AFileNobodyMayWriteIsReadOnlyAndStaysEvenForRoot)
{
    // Root may write to a file whatever its mode bits say, so an open that succeeds proves
    // nothing. The refusal must come from the bits themselves.
    for (mode_t mode : {0444, 0400, 0000}) {
        SCOPED_TRACE(mode);
        const std::string path = folder + "frozen.txt";
        writeFile(path, "keep me");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_EQ(wipeOne(path), 1);
        EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::ReadOnly);
        // Write and read permission come back before the contents are checked, as an ordinary user
        // could not read the file at 0000, and the next round writes to the same name.
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(readFile(path), "keep me");
    }
    EXPECT_TRUE(progress.log.empty());
    EXPECT_FALSE(cursor.busy);
}

/// The real layer, except that the open file reads as `size` bytes and writes
/// are only counted, pass by pass (a pass starts again at offset 0).
class OversizeLayer final : public FileLayer {
public:
    explicit OversizeLayer(std::uint64_t size) : m_size(size) { setFileLayer(this); }
    ~OversizeLayer() override { setFileLayer(nullptr); }

    int fstat(int fd, struct stat* st) override
    {
        // The real call fills the other fields, so the file still passes as the regular file it
        // is; the size alone is replaced.
        const int result = FileLayer::fstat(fd, st);
        st->st_size = static_cast<off_t>(m_size);
        return result;
    }
    // Nothing goes to the disk: each write is reported as complete, which lets 35 passes over 5
    // GiB run without the room or the time they would take.
    ssize_t pwrite(int, const void*, std::size_t size, off_t offset) override
    {
        // The new entry must be there before back() is used, so a wipe has to begin each pass at
        // offset 0.
        if (offset == 0)
            passBytes.push_back(0);
        passBytes.back() += size;
        lastEnd = std::max(lastEnd, static_cast<std::uint64_t>(offset) + size);
        return static_cast<ssize_t>(size);
    }

    std::vector<std::uint64_t> passBytes;
    std::uint64_t lastEnd = 0;

private:
    std::uint64_t m_size;
};

TEST_F(EngineWipe, AFileOfMoreThanFourGigabytesIsWipedWholeAndDeleted)
{
    const std::string path = folder + "huge.img";
    writeFile(path, sampleBytes(4096));
    // The 64-bit operand matters: 5 << 30 does not fit in an int. Cut to 32 bits, this size would
    // come out as 1 GiB and one byte, and the totals below would differ.
    const std::uint64_t size = (std::uint64_t{5} << 30) + 1;
    // The single byte past 5 GiB takes a whole sector of 512.
    const std::uint64_t rounded = (std::uint64_t{5} << 30) + 512;
    {
        // The layer lives in its own block, so the checks after it run on the real file system
        // again.
        OversizeLayer layer(size);
        EXPECT_EQ(wipeOne(path), 0) << describeFileFailure(lastOutcome.failure);
        EXPECT_EQ(layer.passBytes, std::vector<std::uint64_t>(35, rounded));
        EXPECT_EQ(layer.lastEnd, rounded);
    }
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(progress.percents.back(), 97u);
    EXPECT_EQ(progress.steps().back(), "hide");
}

TEST_F(EngineWipe, AFailedWriteEndsWithTheWindowHiddenAndTheFilePresent)
{
    const std::string path = folder + "fails.bin";
    writeFile(path, sampleBytes(5000));
    CapturingLayer layer(512);
    // Three writes succeed and the fourth fails, so the failure falls after the window has been
    // started.
    layer.failOnWrite = 3;
    EXPECT_EQ(wipeOne(path), 1);
    EXPECT_TRUE(fileExists(path));
    // Neither "finished" nor "completed" may show up here, as both belong to a wipe that ran to
    // its end.
    EXPECT_EQ(progress.steps(), (std::vector<std::string>{"start " + path + " keepOk=1",
                                                          "begin cancel=0", "stop", "hide"}));
    EXPECT_FALSE(progressBusy);
    EXPECT_FALSE(cursor.busy);
}

TEST_F(EngineWipe, UsesDirectWritesAndFallsBackToSynchronousWrites)
{
    for (bool refuseDirect : {false, true}) {
        SCOPED_TRACE(refuseDirect ? "direct I/O refused" : "direct I/O");
        const std::string path = folder + "direct.bin";
        writeFile(path, sampleBytes(700));
        CapturingLayer layer(512);
        layer.refuseDirect = refuseDirect;
        ASSERT_EQ(wipeOne(path), 0);
        EXPECT_FALSE(fileExists(path));
        EXPECT_EQ(layer.passes.size(), 35u);
        // A refused direct open is followed by one more; otherwise the first one serves and front
        // and back below are the same entry.
        ASSERT_EQ(layer.openFlags.size(), refuseDirect ? 2u : 1u);
        EXPECT_TRUE(layer.openFlags.front() & O_DIRECT);
        // The flag must survive into the second attempt, or a link put in the file's place between
        // the two opens would be followed.
        EXPECT_TRUE(layer.openFlags.back() & O_NOFOLLOW);
        // The cached writes of the second attempt need O_DSYNC to reach the device as they are
        // made. The conversion to bool is needed because the masked flag is not 1.
        EXPECT_EQ(bool(layer.openFlags.back() & O_DSYNC), refuseDirect);
    }
}

} // namespace
} // namespace velk::test
