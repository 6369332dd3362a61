// Files that replace others only when complete, for the engine and the stores.
#include "platform/files/FileLayer.h"
#include "platform/files/ReplacingFile.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::test {
namespace {

// Drives ReplacingFile against a real temporary folder and checks both the reported errno and what
// is on disk afterwards. Failures that the file system will not produce on demand come from
// FileLayer subclasses, which install themselves on construction and withdraw on destruction. The
// scope of such an object therefore decides which calls it can alter. The usual order is create,
// write, commit, and the target is read back after the commit.
TEST(ReplacingFile, PathsThatCannotTakeAFileFailAtCreationWithTheirReason)
{
    const std::string folder = makeTempFolder("replace");
    mkdir((folder + "dir").c_str(), 0700);
    ASSERT_EQ(symlink("loop-b", (folder + "loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (folder + "loop-b").c_str()), 0);
    ASSERT_EQ(symlink("dir", (folder + "to-dir").c_str()), 0);
    // The two loop links point at each other, so resolving either never ends and gives ELOOP. The
    // name of 256 characters is one over the usual limit of 255 for a single path component.
    struct {
        std::string path;
        int error;
    } cases[] = {
        {folder + "dir", EISDIR},
        {folder + "to-dir", EISDIR},
        {folder + "loop-a", ELOOP},
        {folder + std::string(256, 'n'), ENAMETOOLONG},
        {folder + "absent/file", ENOENT},
    };
    for (const auto& c : cases) {
        // Cutting off the folder and keeping at most 20 characters leaves the part that tells the
        // cases apart, without printing all 256 letters of the long name.
        SCOPED_TRACE(c.path.substr(folder.size(), 20));
        ReplacingFile file(c.path, {});
        EXPECT_FALSE(file.create());
        EXPECT_EQ(file.error(), c.error);
    }
}

TEST(ReplacingFile, ALinkIsFollowedOrReplacedAsAsked)
{
    const std::string folder = makeTempFolder("replace");
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "followed" : "replaced");
        writeFile(folder + "target", "old");
        // Both passes share one folder. The link left by the first would make the second symlink
        // call fail with EEXIST; on the first pass there is nothing to remove and the result is
        // ignored.
        unlink((folder + "link").c_str());
        ASSERT_EQ(symlink("target", (folder + "link").c_str()), 0);
        ReplacingFile file(folder + "link", {.mode = 0640, .keepExistingMode = false, .followLink = follow});
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit());
        struct stat st {};
        ASSERT_EQ(lstat((folder + "link").c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), follow);
        // A followed link sends the new text to its target. A replaced link becomes a regular
        // file, and the old target must keep its text.
        EXPECT_EQ(readFile(folder + "target"), follow ? "new" : "old");
        EXPECT_EQ(readFile(folder + "link"), "new");
        ASSERT_EQ(stat((folder + "link").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}

// Reports every link as another user's.
class LinksOfAnotherUser final : public FileLayer {
public:
    LinksOfAnotherUser() { setFileLayer(this); }
    ~LinksOfAnotherUser() override { setFileLayer(nullptr); }
    int lstat(const std::string& path, struct stat* st) override
    {
        const int result = FileLayer::lstat(path, st);
        // The owner is altered only after a successful call, since a failed one leaves no result
        // to alter. Regular files keep their true owner, so a refusal can come from the link
        // alone.
        if (result == 0 && S_ISLNK(st->st_mode))
            st->st_uid = getuid() + 1;
        return result;
    }
};

TEST(ReplacingFile, AnotherUsersLinkIsNeverFollowed)
{
    const std::string folder = makeTempFolder("replace");
    writeFile(folder + "keys.velk", "the only keys");
    ASSERT_EQ(symlink("keys.velk", (folder + "link").c_str()), 0);
    LinksOfAnotherUser layer;
    ReplacingFile file(folder + "link", {.mode = 0600, .keepExistingMode = false, .followLink = true});
    EXPECT_FALSE(file.create());
    EXPECT_EQ(file.error(), EACCES);
    EXPECT_EQ(readFile(folder + "keys.velk"), "the only keys");
    struct stat st {};
    // This is the system's own lstat, not the layer's, so it shows the link as it really is on
    // disk.
    ASSERT_EQ(lstat((folder + "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Writes at most three bytes a call, and refuses any after the first `room`.
class ShortWritesThenFull final : public FileLayer {
public:
    explicit ShortWritesThenFull(std::size_t room) : m_room(room) { setFileLayer(this); }
    ~ShortWritesThenFull() override { setFileLayer(nullptr); }
    ssize_t write(int fd, const void* data, std::size_t size) override
    {
        if (m_room == 0) {
            errno = ENOSPC;
            return -1;
        }
        // With room 10, a write of 7 bytes arrives as 3, 3 and 1 if the caller repeats it for the
        // rest, which leaves room 3.
        const ssize_t n = FileLayer::write(fd, data, std::min<std::size_t>({size, 3, m_room}));
        if (n > 0)
            m_room -= static_cast<std::size_t>(n);
        return n;
    }

private:
    std::size_t m_room;
};

TEST(ReplacingFile, AppendedBytesSayWhereTheNextWriteLands)
{
    const std::string folder = makeTempFolder("replace");
    ReplacingFile file(folder + "out", {});
    {
        // The layer ends before the file does, so the second create below meets neither short
        // writes nor a full disk.
        ShortWritesThenFull layer(10);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.write("abcdefg", 7));
        EXPECT_EQ(file.appendedBytes(), 7u);
        ASSERT_TRUE(file.writeAt(0, "A", 1));
        EXPECT_EQ(file.appendedBytes(), 7u);
        EXPECT_FALSE(file.write("hijkl", 5));
        EXPECT_EQ(file.error(), ENOSPC);
        // 7 bytes plus the 3 that still fitted. The writeAt in between counts neither as appended
        // nor against the room.
        EXPECT_EQ(file.appendedBytes(), 10u); // "hij" reached the file
    }
    // A new file starts from nothing.
    ASSERT_TRUE(file.create());
    EXPECT_EQ(file.appendedBytes(), 0u);
    ASSERT_TRUE(file.write("xy", 2));
    // This puts "z" at offset 2, but the append position stays at 2, so the next write overwrites
    // it with "Z".
    ASSERT_TRUE(file.writeAt(2, "z", 1));
    ASSERT_TRUE(file.write("Z", 1));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(folder + "out"), "xyZ");
}

} // namespace
} // namespace velk::test
