// velk-shell as Explorer's stand-in: which handlers a selection gets, and the
// program's --setup, --list and --invoke.
#include "tests/platform/registry/RegistryFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include "integration/ShellIntegration.h"
#include "platform/registry/Registry.h"
#include "shellhost/HandlerLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velk;
using namespace velk::test;
using velk::shellhost::findHandlerClsids;

namespace {

const std::string kCrypt = shellintegration::kCryptHandlerClsid;
const std::string kDecrypt = shellintegration::kDecryptHandlerClsid;

// Runs the program at VELK_SHELL and hands back its exit code and output. The path goes in front
// of the arguments, and because args is a copy the caller's list stays as it was.
ProcessResult shell(std::vector<std::string> args)
{
    args.insert(args.begin(), VELK_SHELL);
    return runProcess(args);
}

// Creates the key under HKEY_CLASSES_ROOT if needed and sets its default value, the one with the
// empty name. A failed ASSERT_EQ leaves just this helper, before the handle is used; the calling
// test runs on, marked as failed.
void writeClassesRootValue(const std::string& key, const std::string& value)
{
    reg::HKEY handle = nullptr;
    ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, key, &handle), 0);
    // The size of a REG_SZ value includes the closing null, so "VELK" is written as 5 bytes.
    reg::RegSetValueEx(handle, "", reg::REG_SZ, value.c_str(), static_cast<reg::DWORD>(value.size() + 1));
    reg::RegCloseKey(handle);
}

// Each test has a registry of its own (RegistryTest), which velk-shell, started from
// the test, shares.
class ShellHostTest : public RegistryTest {
protected:
    // The base class goes first, so that the test's own registry is in place before anything is
    // written. The files cover the cases a lookup must tell apart: a plain extension, .velf in
    // both letter cases, and a folder whose name ends like an encrypted file.
    void SetUp() override
    {
        RegistryTest::SetUp();
        m_folder = makeTempFolder("host");
        writeFile(m_folder + "a.txt", "plain");
        writeFile(m_folder + "b.velf", "VELK");
        writeFile(m_folder + "c.VELF", "VELK");
        std::filesystem::create_directory(m_folder + "folder.velf");
    }
    std::string m_folder;
};

} // namespace

TEST_F(ShellHostTest, HandlersAreFoundAsExplorerFindsThem)
{
    // With nothing registered the lookup comes back empty, which shows that the handlers found
    // below come from the registration.
    EXPECT_TRUE(findHandlerClsids({m_folder + "a.txt"}).empty());
    registerShellIntegration("/usr/bin/velk");
    // Ties the extension to the VELK class. The decrypt handler expected for b.velf hangs on that
    // class, while the crypt handler is expected for a.txt too.
    writeClassesRootValue(".velf", "VELK");

    using List = std::vector<std::string>;
    EXPECT_EQ(findHandlerClsids({m_folder + "a.txt"}), List{kCrypt});
    EXPECT_EQ(findHandlerClsids({m_folder + "b.velf"}), (List{kCrypt, kDecrypt}));
    EXPECT_EQ(findHandlerClsids({m_folder + "b.velf", m_folder + "c.VELF"}), (List{kCrypt, kDecrypt}));
    // A mixed selection gets what its files have in common: b.velf alone gives crypt and decrypt,
    // a.txt gives crypt, so together crypt remains.
    EXPECT_EQ(findHandlerClsids({m_folder + "b.velf", m_folder + "a.txt"}), List{kCrypt});
    // Folders get nothing, whatever their name, also beside files and through a link.
    std::filesystem::create_directory_symlink(m_folder + "folder.velf", m_folder + "link");
    for (const List& withFolder : {List{m_folder + "folder.velf"}, List{m_folder + "link"},
                                   List{m_folder + "b.velf", m_folder + "folder.velf"}})
        EXPECT_TRUE(findHandlerClsids(withFolder).empty()) << withFolder.back();

    // A handler key may also hold the class identifier as its default value.
    writeClassesRootValue("VELK\\shellex\\ContextMenuHandlers\\Other", kCrypt);
    // The extra key names the crypt handler a second time, yet the list still has two entries: a
    // class identifier found twice is listed once.
    EXPECT_EQ(findHandlerClsids({m_folder + "b.velf"}), (List{kCrypt, kDecrypt}));
}

TEST_F(ShellHostTest, SetupThenListShowsTheEntriesOfEachSelection)
{
    // Here the program itself writes the registration, including the class of .velf checked below,
    // so this test makes no writeClassesRootValue call for it.
    const ProcessResult setup = shell({"--setup", VELK_MENU_MODULE});
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    EXPECT_EQ(shellhost::fileClassOf(m_folder + "b.velf"), "VELK");

    // Registered but not attached: nothing offered.
    const ProcessResult none = shell({"--list", m_folder + "a.txt"});
    // An empty offer counts as a failure: exit code 1, with a hint on the error stream naming the
    // setting to look at.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("Shell Integration"), std::string::npos);

    registerShellIntegration("/usr/bin/velk");
    const ProcessResult plain = shell({"--list", m_folder + "a.txt"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    // Each entry is one line, its label and help text parted by a tab. The text is compared whole,
    // so the order matters as well: for b.velf the decrypt handler's entries follow those of the
    // crypt handler.
    EXPECT_EQ(plain.out,
              "Encrypt using VELK\tEncrypt a file using VLEK.\n"
              "Wipe using VELK\tWipe/Delete a file using VLEK.\n");
    const ProcessResult encrypted = shell({"--list", m_folder + "b.velf"});
    EXPECT_EQ(encrypted.out,
              "Encrypt using VELK\tEncrypt a file using VLEK.\n"
              "Wipe using VELK\tWipe/Delete a file using VLEK.\n"
              "Decrypt using VELK\tDecrypt an encrypted file using VLEK.\n"
              "View using VELK\tView an encrypted file using VLEK.\n");
}

TEST_F(ShellHostTest, BadRequestsSayWhatIsWrong)
{
    // Setup and registration are both done first, so each case fails for its own reason and not
    // because nothing is offered.
    ASSERT_EQ(shell({"--setup", VELK_MENU_MODULE}).exitCode, 0);
    registerShellIntegration("/usr/bin/velk");
    // Exit code 2 goes with a command line that cannot be understood and prints the usage; 1 goes
    // with a well-formed request that cannot be carried out, such as a missing file.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--list"}, 2, "usage:"},
        {{"--frobnicate", m_folder + "a.txt"}, 2, "usage:"},
        {{"--list", m_folder + "missing.txt"}, 1, "no such file: "},
        {{"--invoke", "Decrypt using VELK", m_folder + "a.txt"}, 1,
         "\"Decrypt using VELK\" is not offered for these files; offered:\n  Encrypt using VELK\n"
         "  Wipe using VELK"},
        {{"--setup", m_folder + "a.txt"}, 1, "cannot load"},
        {{"--list", m_folder + "folder.velf"}, 1, "folder.velf is a folder"},
        {{"--invoke", "Encrypt using VELK", m_folder + "a.txt", m_folder + "folder.velf"}, 1,
         "folder.velf is a folder: \"Encrypt using VELK\" works on files only"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = shell(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }

    // A registration naming a module that is gone.
    writeClassesRootValue("CLSID\\" + kCrypt + "\\InprocServer32", m_folder + "gone.so");
    // The crypt handler is still found for a.txt, but its InprocServer32 value now names a file
    // that was never created, so the failure comes from loading and the message must give that
    // path.
    const ProcessResult gone = shell({"--list", m_folder + "a.txt"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.err.find("cannot load " + m_folder + "gone.so"), std::string::npos) << gone.err;
}

// A file manager that has not re-read its actions still offers them after the
// integration was switched off: the entry then says so instead of a puzzle.
TEST_F(ShellHostTest, ALeftOverEntrySaysTheIntegrationWasSwitchedOff)
{
    ASSERT_EQ(shell({"--setup", VELK_MENU_MODULE}).exitCode, 0);
    const ProcessResult off = shell({"--invoke", "Encrypt using VELK", m_folder + "a.txt"});
    EXPECT_EQ(off.exitCode, 1);
    EXPECT_NE(off.err.find("shell integration is switched off"), std::string::npos) << off.err;

    registerShellIntegration("/usr/bin/velk");
    // Still exit code 1, but for another reason: a.txt has no decrypt entry. The message about the
    // switched-off integration must not appear once the integration is on.
    const ProcessResult on = shell({"--invoke", "Decrypt using VELK", m_folder + "a.txt"});
    EXPECT_EQ(on.exitCode, 1);
    EXPECT_EQ(on.err.find("switched off"), std::string::npos) << on.err;
}
