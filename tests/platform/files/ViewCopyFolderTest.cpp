// View copies: each in a private folder of its own, locked by the viewing
// process, and wiped by the next start once no living process views it.
#include "platform/files/ViewCopyFolder.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::test {
namespace {

bool folderExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A process that makes a view folder with a copy of `name` in it, tells its
// path, and then either ends at once as a killed viewing would (no clean-up of
// any kind) or stays until told to go.
class OtherViewer {
public:
    OtherViewer(const std::string& name, bool killed)
    {
        int toParent[2];
        int toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            auto* folder = new ViewCopyFolder; // never destroyed: nothing is cleaned
            writeFile(folder->path() + name, "decrypted by another process");
            const std::string path = folder->path();
            (void)!::write(toParent[1], path.data(), path.size());
            ::close(toParent[1]);
            if (killed)
                ::raise(SIGKILL);
            char go;
            (void)!::read(toChild[0], &go, 1);
            ::raise(SIGKILL);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_go = toChild[1];
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(toParent[0], buffer, sizeof buffer)) > 0)
            m_folder.append(buffer, static_cast<std::size_t>(n));
        ::close(toParent[0]);
        if (killed)
            end();
    }
    ~OtherViewer() { end(); }

    const std::string& folder() const { return m_folder; }

    /// Ends the process (it is killed, whatever it was doing) and waits for it.
    void end()
    {
        if (m_go >= 0) {
            ::close(m_go);
            m_go = -1;
        }
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    std::string m_folder;
};

TEST(ViewCopyFolders, EachViewGetsAPrivateFolderOfItsOwnThatGoesWhenEmpty)
{
    std::string emptied;
    std::string kept;
    {
        const ViewCopyFolder first;
        const ViewCopyFolder second;
        ASSERT_FALSE(first.path().empty());
        ASSERT_FALSE(second.path().empty());
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(first.path().rfind(privateTempFolder() + kViewFolderPrefix, 0), 0u) << first.path();
        struct stat st {};
        ASSERT_EQ(::lstat(first.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        emptied = first.path();
        kept = second.path();
        // The second view's copy could not be wiped.
        writeFile(kept + "notes.txt", "decrypted");
    }
    EXPECT_FALSE(folderExists(emptied));
    EXPECT_TRUE(fileExists(kept + "notes.txt")) << "a folder is removed, never its copy unwiped";
    wipeStaleViewCopies();
    EXPECT_FALSE(folderExists(kept)) << "the next start wipes it";
}

TEST(ViewCopyFolders, AStartWipesTheCopiesOfViewsThatEndedAndNoOther)
{
    const ViewCopyFolder ours;
    ASSERT_FALSE(ours.path().empty());
    writeFile(ours.path() + "same.txt", "viewed here");
    OtherViewer living("same.txt", false);
    OtherViewer killed("same.txt", true);
    OtherViewer killedButOpen("open.txt", true);
    ASSERT_FALSE(living.folder().empty());
    ASSERT_FALSE(killed.folder().empty());
    // The viewer of a killed viewing may still have its copy open.
    const int reader = ::open((killedButOpen.folder() + "open.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    wipeStaleViewCopies();
    EXPECT_EQ(readFile(ours.path() + "same.txt"), "viewed here");
    EXPECT_TRUE(fileExists(living.folder() + "same.txt")) << "its viewing process lives";
    EXPECT_FALSE(folderExists(killed.folder()));
    EXPECT_TRUE(fileExists(killedButOpen.folder() + "open.txt")) << "a program still has it open";

    ::close(reader);
    living.end();
    wipeStaleViewCopies();
    EXPECT_FALSE(folderExists(living.folder()));
    EXPECT_FALSE(folderExists(killedButOpen.folder()));
    EXPECT_EQ(readFile(ours.path() + "same.txt"), "viewed here");
}

TEST(ViewCopyFolders, CopiesLeftUnderTheEarlierNamesAreWipedAndNothingElse)
{
    const std::string folder = privateTempFolder();
    ASSERT_FALSE(folder.empty());
    writeFile(folder + "viewing.lock", "");
    writeFile(folder + kViewCopyPrefix + "notes.txt", "decrypted by an earlier VELK");
    writeFile(folder + "instance.lock", "");
    wipeStaleViewCopies();
    EXPECT_FALSE(fileExists(folder + kViewCopyPrefix + "notes.txt"));
    EXPECT_TRUE(fileExists(folder + "instance.lock"));
}

} // namespace
} // namespace velk::test
