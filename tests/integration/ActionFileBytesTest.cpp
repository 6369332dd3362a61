// The exact bytes and permissions of every file the shell integration writes for the
// file managers, and what a write that cannot be done reports.
#include "FreshUserFolders.h"
#include "tests/support/ScriptedServices.h"

#include "integration/FileManagerActions.h"
#include "integration/ThunarActions.h"
#include "platform/files/FileLayer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk::integration;
using namespace velk::test;

namespace {

// A velk-shell path that needs every format's quoting: blanks, both quotes, a
// dollar, a backquote, a percent sign and a backslash.
const std::string kHost = "/opt/it's \"VELK\" $HOME `x` 100% \\ dir/velk-shell";

// Where a file lies: below $XDG_DATA_HOME or $XDG_CONFIG_HOME.
enum class Home { Data, Config };

struct WrittenFile {
    Home home;
    const char* path; // below the home; also the name of its copy in expected/
    mode_t mode;
};

// What writing with Nautilus scripts leaves behind.
const WrittenFile kScriptsKindFiles[] = {
    {Home::Data, "kio/servicemenus/velk-files.desktop", 0755},
    {Home::Data, "kio/servicemenus/velk-encrypted.desktop", 0755},
    {Home::Data, "nautilus/scripts/Encrypt using VELK", 0755},
    {Home::Data, "nautilus/scripts/Wipe using VELK", 0755},
    {Home::Data, "nautilus/scripts/Decrypt using VELK", 0755},
    {Home::Data, "nautilus/scripts/View using VELK", 0755},
    {Home::Data, "nemo/actions/velk-encrypt.nemo_action", 0644},
    {Home::Data, "nemo/actions/velk-wipe.nemo_action", 0644},
    {Home::Data, "nemo/actions/velk-decrypt.nemo_action", 0644},
    {Home::Data, "nemo/actions/velk-view.nemo_action", 0644},
    {Home::Data, "caja-python/extensions/velk_menu_user.py", 0644},
    {Home::Config, "Thunar/uca.xml", 0644},
};

const WrittenFile kExtension = {Home::Data, "nautilus-python/extensions/velk_menu_user.py", 0644};

std::string pathOf(const WrittenFile& file)
{
    const char* home = std::getenv(file.home == Home::Data ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
    return std::string(home) + "/" + file.path;
}

std::string expectedBytes(const WrittenFile& file)
{
    // Caja loads the very extension Nautilus does, so both copies hold the same bytes.
    std::string name = file.path;
    if (name.starts_with("caja-python/"))
        name.replace(0, std::string("caja-python").size(), "nautilus-python");
    const std::string copy = std::string(EXPECTED_ACTIONS) + "/" + name;
    EXPECT_TRUE(fileExists(copy)) << copy;
    return readFile(copy);
}

mode_t modeOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

void expectWrittenAsBefore(const WrittenFile& file)
{
    const std::string path = pathOf(file);
    SCOPED_TRACE(path);
    ASSERT_TRUE(fileExists(path));
    EXPECT_EQ(readFile(path), expectedBytes(file));
    EXPECT_EQ(modeOf(path), file.mode);
}

// Every write fails as on a full disk while it is installed.
class FullDisk final : public velk::FileLayer {
public:
    FullDisk() { velk::setFileLayer(this); }
    ~FullDisk() override { velk::setFileLayer(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    ssize_t write(int, const void*, std::size_t) override
    {
        errno = ENOSPC;
        return -1;
    }
};

std::size_t countFilesBelow(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        count += item.is_regular_file() ? 1 : 0;
    return count;
}

class ActionFileBytesTest : public ::testing::Test {
    FreshUserFolders m_folders;
};

} // namespace

TEST_F(ActionFileBytesTest, EveryFileIsWrittenByteForByteWithItsMode)
{
    ASSERT_TRUE(writeFileManagerActions(kHost, NautilusActions::Scripts).empty());
    for (const WrittenFile& file : kScriptsKindFiles)
        expectWrittenAsBefore(file);

    ASSERT_TRUE(writeFileManagerActions(kHost, NautilusActions::Extension).empty());
    expectWrittenAsBefore(kExtension);
}

// Our own files are rewritten with the mode their file manager needs; the user's
// uca.xml keeps the mode the user gave it.
TEST_F(ActionFileBytesTest, RewritingSetsOurModesAndKeepsTheUsersOne)
{
    ASSERT_TRUE(writeFileManagerActions(kHost, NautilusActions::Scripts).empty());
    const struct {
        WrittenFile file;
        mode_t changedTo;
        mode_t afterRewrite;
    } cases[] = {
        {kScriptsKindFiles[0], 0600, 0755},  // Dolphin runs executable menus only
        {kScriptsKindFiles[2], 0644, 0755},  // a Nautilus script
        {kScriptsKindFiles[6], 0600, 0644},  // a Nemo action
        {kScriptsKindFiles[11], 0600, 0600}, // uca.xml
    };
    for (const auto& c : cases)
        ASSERT_EQ(::chmod(pathOf(c.file).c_str(), c.changedTo), 0);
    ASSERT_TRUE(writeFileManagerActions(kHost, NautilusActions::Scripts).empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.path);
        EXPECT_EQ(modeOf(pathOf(c.file)), c.afterRewrite);
        EXPECT_EQ(readFile(pathOf(c.file)), expectedBytes(c.file));
    }
}

// A file that cannot be written is named with the system's reason; the others are
// written all the same.
TEST_F(ActionFileBytesTest, AFileThatCannotBeWrittenIsReportedWithItsReason)
{
    const std::string nemoFolder = std::string(std::getenv("XDG_DATA_HOME")) + "/nemo/actions";
    std::filesystem::create_directories(std::filesystem::path(nemoFolder).parent_path());
    writeFile(nemoFolder, "not a folder");

    const std::vector<std::string> errors = writeFileManagerActions(kHost, NautilusActions::Scripts);
    const std::vector<std::string> expected = {
        "cannot write " + nemoFolder + "/velk-encrypt.nemo_action: Not a directory",
        "cannot write " + nemoFolder + "/velk-wipe.nemo_action: Not a directory",
        "cannot write " + nemoFolder + "/velk-decrypt.nemo_action: Not a directory",
        "cannot write " + nemoFolder + "/velk-view.nemo_action: Not a directory",
    };
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(readFile(nemoFolder), "not a folder");
    for (const WrittenFile& file : kScriptsKindFiles)
        if (std::string(file.path).find("nemo/") == std::string::npos)
            expectWrittenAsBefore(file);
}

// A rewrite that fails leaves every old file as it was and nothing half-written
// beside it.
TEST_F(ActionFileBytesTest, AFailedRewriteKeepsEveryOldFile)
{
    ASSERT_TRUE(writeFileManagerActions(kHost, NautilusActions::Scripts).empty());
    std::vector<std::string> errors;
    {
        const FullDisk full;
        errors = writeFileManagerActions("/elsewhere/velk-shell", NautilusActions::Scripts);
    }
    ASSERT_EQ(errors.size(), std::size(kScriptsKindFiles));
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i], "cannot write " + pathOf(kScriptsKindFiles[i]) + ": No space left on device");
        expectWrittenAsBefore(kScriptsKindFiles[i]);
    }
    EXPECT_EQ(countFilesBelow(std::getenv("XDG_DATA_HOME")), std::size(kScriptsKindFiles) - 1);
    EXPECT_EQ(countFilesBelow(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Thunar"), 1u);
}
