// Whether a wipe reaches the old contents: the file system's answers (extents,
// type, mount options, inode flags) scripted, the wipe itself real.
#include "EngineFixture.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <optional>

namespace velk::test {
namespace {

// These numbers go out through f_type of the scripted fstatfs. The cases below show that the same
// extents can lead to different verdicts on different types.
constexpr std::uint32_t kExt4 = 0xEF53;
constexpr std::uint32_t kXfs = 0x58465342;
constexpr std::uint32_t kBtrfs = 0x9123683E;
constexpr std::uint32_t kZfs = 0x2FC12FC1;
constexpr std::uint32_t kNfs = 0x6969;

using Map = std::optional<std::vector<FileExtent>>; // nullopt: FIEMAP refused

/// The real layer, with the file system's answers about where a file lies
/// scripted: the extents of each FIEMAP call in turn (the last answer repeats),
/// the type, the mount options and the inode flags. Logs "map", "write" (one
/// for a run of writes) and "sync" in order.
class ScriptedPlacement final : public FileLayer {
public:
    // Installs itself for as long as the object lives. The destructor takes it out again even when
    // an ASSERT leaves the test early, so the next test does not meet a dangling layer.
    ScriptedPlacement() { setFileLayer(this); }
    ~ScriptedPlacement() override { setFileLayer(nullptr); }

    // With maps holding A and B, the first call answers A and each later one B. An empty list
    // counts as a refusal.
    int mapExtents(int, std::vector<FileExtent>& extents) override
    {
        log.push_back("map");
        // The answer has to be a copy, because the erase below would leave a reference to the
        // front pointing at another element or at none.
        const Map answer = maps.empty() ? Map{} : maps.front();
        if (maps.size() > 1)
            maps.erase(maps.begin());
        // A refusal follows the system call convention: -1 with the reason in errno, and the
        // caller's vector left as it was.
        if (!answer) {
            errno = EOPNOTSUPP;
            return -1;
        }
        extents = *answer;
        return 0;
    }
    int fstatfs(int, struct statfs* st) override
    {
        *st = {};
        st->f_type = type;
        return 0;
    }
    int inodeFlags(int, unsigned& flags) override
    {
        flags = inode;
        return 0;
    }
    std::string mountOptions(int) override { return options; }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override
    {
        // The log must be tested for empty before back() is read. Folding a run of writes into one
        // entry keeps the log the same however many writes a pass is split into.
        if (log.empty() || log.back() != "write")
            log.push_back("write");
        return FileLayer::pwrite(fd, data, size, offset);
    }
    int fdatasync(int fd) override
    {
        log.push_back("sync");
        return FileLayer::fdatasync(fd);
    }

    // The defaults below describe an ext4 file with no special mount options or flags, but with
    // maps left empty the extents are refused.
    std::vector<Map> maps;
    std::uint32_t type = kExt4;
    std::string options = "rw";
    unsigned inode = 0;
    std::vector<std::string> log;
};

FileExtent extent(std::uint64_t logical, std::uint64_t physical, std::uint64_t length,
                  std::uint32_t flags = 0)
{
    return {logical, physical, length, flags};
}

// At 1 MiB, the places 3 * kAt and 7 * kAt used below lie far beyond the 8192 bytes of the file,
// so a moved extent cannot overlap the old range by chance.
constexpr std::uint64_t kAt = 1 << 20; // where the scripted file lies on the device
constexpr std::size_t kSize = 8192;

class WipeReach : public EngineTest {};

TEST_F(WipeReach, ExtentsAreReadBeforeTheFirstPassAndOnceItIsOnTheDevice)
{
    const std::string path = folder + "placed.bin";
    writeFile(path, sampleBytes(kSize));
    // Made after the file is written, so that the log holds the wipe's calls alone.
    ScriptedPlacement layer;
    layer.maps = {std::vector{extent(0, kAt, kSize, FIEMAP_EXTENT_LAST)}};
    ASSERT_EQ(wipeOne(path), 0);
    // An ASSERT, because the next check takes an iterator six entries in, which is undefined on a
    // shorter log.
    ASSERT_GE(layer.log.size(), 6u);
    // The second map must follow the first sync: a file system with delayed allocation may choose
    // the place of new data only when it writes it out. Asked earlier, it could not yet tell where
    // the pass went.
    EXPECT_EQ(std::vector<std::string>(layer.log.begin(), layer.log.begin() + 6),
              (std::vector<std::string>{"map", "write", "sync", "map", "write", "sync"}));
    EXPECT_EQ(std::count(layer.log.begin(), layer.log.end(), "map"), 2);
    // One sync for each of the 35 passes, against two looks at the extents in the whole wipe.
    EXPECT_EQ(std::count(layer.log.begin(), layer.log.end(), "sync"), 35);
}

TEST_F(WipeReach, AFileWhoseOldContentsStayOutOfReachIsDeletedButNotWiped)
{
    const FileExtent whole = extent(0, kAt, kSize, FIEMAP_EXTENT_LAST);
    const FileExtent first = extent(0, kAt, 4096);
    // Type, options and inode feed the layer of the same names; maps lists the answers before and
    // after the first pass, or a single answer that serves both.
    struct Case {
        const char* name;
        std::vector<Map> maps;
        std::uint32_t type = kExt4;
        std::string options = "rw";
        unsigned inode = 0;
        bool reaches;
    };
    // What counts is whether the places that held data before are the ones overwritten. A hole or
    // an unwritten extent held none, so its second half may land at 7 * kAt and the wipe still
    // reaches everything. In "one of two moved" the second half held data at kAt + 4096 and is
    // then written at 3 * kAt, so the old 4096 bytes remain.
    const Case cases[] = {
        {"unchanged", {std::vector{whole}}, kExt4, "rw", 0, true},
        {"split where it lay",
         {std::vector{whole}, std::vector{extent(0, kAt, 4096), extent(4096, kAt + 4096, 4096)}},
         kExt4, "rw", 0, true},
        {"a hole filled elsewhere",
         {std::vector{first}, std::vector{first, extent(4096, 7 * kAt, 4096)}}, kExt4, "rw", 0, true},
        {"an unwritten extent placed elsewhere",
         {std::vector{first, extent(4096, kAt + 4096, 4096, FIEMAP_EXTENT_UNWRITTEN)},
          std::vector{first, extent(4096, 7 * kAt, 4096)}},
         kExt4, "rw", 0, true},
        {"no-copy-on-write file on btrfs", {std::vector{whole}}, kBtrfs, "rw", FS_NOCOW_FL, true},
        {"FIEMAP refused on ext4", {Map{}}, kExt4, "rw", 0, true},
        {"moved", {std::vector{whole}, std::vector{extent(0, 3 * kAt, kSize)}}, kBtrfs, "rw", 0, false},
        {"one of two moved",
         {std::vector{first, extent(4096, kAt + 4096, 4096)},
          std::vector{first, extent(4096, 3 * kAt, 4096)}},
         kExt4, "rw", 0, false},
        {"part of the old range missing after", {std::vector{whole}, std::vector{first}}, kExt4, "rw", 0,
         false},
        {"shared with a reflinked copy", {std::vector{extent(0, kAt, kSize, FIEMAP_EXTENT_SHARED)}},
         kXfs, "rw", 0, false},
        {"shared after the first pass",
         {std::vector{whole}, std::vector{extent(0, kAt, kSize, FIEMAP_EXTENT_SHARED)}}, kXfs, "rw", 0,
         false},
        {"inline in metadata", {std::vector{extent(0, 0, 4096, FIEMAP_EXTENT_DATA_INLINE)}}, kBtrfs,
         "rw", 0, false},
        {"place unknown", {std::vector{extent(0, 0, kSize, FIEMAP_EXTENT_UNKNOWN)}}, kExt4, "rw", 0,
         false},
        {"FIEMAP refused after the first pass", {std::vector{whole}, Map{}}, kExt4, "rw", 0, false},
        {"FIEMAP refused on btrfs", {Map{}}, kBtrfs, "rw", 0, false},
        {"FIEMAP refused on ZFS", {Map{}}, kZfs, "rw", 0, false},
        {"on a file server", {Map{}}, kNfs, "rw", 0, false},
        {"mounted data=journal", {std::vector{whole}}, kExt4, "rw,nodelalloc,data=journal", 0, false},
        {"file marked for journalling", {std::vector{whole}}, kExt4, "rw", FS_JOURNAL_DATA_FL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "secret.txt";
        writeFile(path, sampleBytes(kSize));
        // A fresh layer for each case, set up after the file is written and gone at the end of the
        // round, so neither log nor answers carry over.
        ScriptedPlacement layer;
        layer.maps = c.maps;
        layer.type = c.type;
        layer.options = c.options;
        layer.inode = c.inode;
        // Old contents out of reach count as a failed wipe, although the passes run and the file
        // goes.
        EXPECT_EQ(wipeOne(path), c.reaches ? 0 : 1);
        EXPECT_EQ(lastOutcome.failure.reason,
                  c.reaches ? FileFailure::Reason::None : FileFailure::Reason::OldContentsRemain);
        // Overwritten and deleted all the same.
        EXPECT_EQ(std::count(layer.log.begin(), layer.log.end(), "sync"), 35);
        EXPECT_FALSE(fileExists(path));
    }
    EXPECT_TRUE(boxes.shown.empty());
    // This reads the outcome of the last case in the table, so that case has to stay one whose
    // contents are not reached.
    EXPECT_EQ(describeFileFailure(lastOutcome.failure),
              "the file system keeps the old contents where overwriting cannot reach them");
}

// The forecast can look at the extents just once, before anything is written, and so must judge a
// copy-on-write file system by its type and flags. Above, btrfs was refused because the second map
// showed other places.
TEST_F(WipeReach, WhatAWipeWillReachIsForeseenWithoutWriting)
{
    const FileExtent whole = extent(0, kAt, kSize, FIEMAP_EXTENT_LAST);
    struct Case {
        const char* name;
        Map map;
        std::uint32_t type;
        std::string options;
        unsigned inode;
        std::size_t size;
        bool reaches;
    };
    // FS_NOCOW_FL makes a btrfs file reachable, but not while its extent is shared: a write to a
    // shared extent goes to a new place whatever the flag says. An empty file has no old contents
    // to miss, so it is reachable even on btrfs.
    const Case cases[] = {
        {"ext4", std::vector{whole}, kExt4, "rw", 0, kSize, true},
        {"FIEMAP refused on ext4", Map{}, kExt4, "rw", 0, kSize, true},
        {"btrfs", std::vector{whole}, kBtrfs, "rw", 0, kSize, false},
        {"no-copy-on-write file on btrfs", std::vector{whole}, kBtrfs, "rw", FS_NOCOW_FL, kSize, true},
        {"shared no-copy-on-write file on btrfs", std::vector{extent(0, kAt, kSize, FIEMAP_EXTENT_SHARED)},
         kBtrfs, "rw", FS_NOCOW_FL, kSize, false},
        {"shared on XFS", std::vector{extent(0, kAt, kSize, FIEMAP_EXTENT_SHARED)}, kXfs, "rw", 0, kSize,
         false},
        {"FIEMAP refused on ZFS", Map{}, kZfs, "rw", 0, kSize, false},
        {"mounted data=journal", std::vector{whole}, kExt4, "rw,data=journal", 0, kSize, false},
        {"empty file on btrfs", std::vector<FileExtent>{}, kBtrfs, "rw", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "original.txt";
        writeFile(path, sampleBytes(c.size));
        ScriptedPlacement layer;
        layer.maps = {c.map};
        layer.type = c.type;
        layer.options = c.options;
        layer.inode = c.inode;
        EXPECT_EQ(wipeWillReachOldContents(path), c.reaches);
        // Asking must leave the file as it was, since a caller may still decide against the wipe.
        EXPECT_EQ(readFile(path), sampleBytes(c.size));
        EXPECT_EQ(std::count(layer.log.begin(), layer.log.end(), "write"), 0);
    }
    // Asked of the real layer, as the scripted ones ended with the loop. A file that does not
    // exist has nothing that could remain.
    EXPECT_TRUE(wipeWillReachOldContents(folder + "absent"));
}

} // namespace
} // namespace velk::test
