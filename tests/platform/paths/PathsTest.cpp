/*
 * Checks that a leading tilde turns into the home folder, and that the private temp folder is a
 * real directory rather than a symbolic link.
 */
#include "platform/paths/Paths.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velk;

TEST(Paths, ExpandsOnlyALeadingTilde)
{
    const std::string home = test::testHome();
    EXPECT_EQ(expandHome("~/keys.velk"), home + "/keys.velk");
    EXPECT_EQ(expandHome("~"), home);
    EXPECT_EQ(expandHome("/a/~/b"), "/a/~/b");
    EXPECT_EQ(expandHome("~other/x"), "~other/x");
}

TEST(Paths, PrivateTempFolderIsOursAlone)
{
    const std::string folder = privateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name would fail the directory
    // check below.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, PrivateTempFolderRefusesASymbolicLink)
{
    const std::string runtime = test::makeTempFolder("rt");
    const std::string target = test::makeTempFolder("elsewhere");
    ASSERT_EQ(symlink(target.c_str(), (runtime + "velk").c_str()), 0);
    const std::string saved = getenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string folder = privateTempFolder();
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    // The result may be another folder or empty, but must not lie below the runtime folder that
    // holds the link.
    EXPECT_EQ(folder.find(runtime), std::string::npos);
}
