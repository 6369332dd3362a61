// Default applications that run in a terminal, against a desktop of our own: the
// system's applications are hidden (only its MIME database is kept), fake
// applications live in the throwaway XDG folders and fake terminal emulators in
// a folder that each case puts on PATH or leaves off it.
#include "platform/launch/Launcher.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using velk::LaunchStatus;
using velk::test::readFile;
using velk::test::writeFile;

std::string g_log;
std::string g_terminalViewer;
std::string g_withTerminals;
std::string g_withoutTerminals;

void writeScript(const std::string& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0700);
}

void writeApp(const std::string& name, const std::string& exec, bool terminal,
              const std::string& types)
{
    writeFile(std::string(std::getenv("XDG_DATA_HOME")) + "/applications/" + name,
              "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec
                  + " %f\nTerminal=" + (terminal ? "true" : "false") + "\nMimeType=" + types
                  + "\n");
}

class TerminalViewerTest : public ::testing::Test {
protected:
    // Runs before anything asks GIO, which reads the XDG folders once.
    static void SetUpTestSuite()
    {
        const std::string home = velk::test::testHome();
        const std::string system = home + "/system-data";
        ::mkdir(system.c_str(), 0700);
        if (::symlink("/usr/share/mime", (system + "/mime").c_str()) != 0 && errno != EEXIST)
            ADD_FAILURE() << "cannot link the system's MIME data: " << std::strerror(errno);
        ::mkdir((home + "/system-config").c_str(), 0700);
        setenv("XDG_DATA_DIRS", system.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home + "/system-config").c_str(), 1);

        g_log = home + "/launch-log";
        // The viewers sleep before they write: a wait that ends too early finds nothing.
        g_terminalViewer = home + "/terminal-viewer.sh";
        writeScript(g_terminalViewer, "/bin/sleep 0.3\necho \"tv $*\" >> '" + g_log + "'\n");
        const std::string windowViewer = home + "/window-viewer.sh";
        writeScript(windowViewer, "/bin/sleep 0.3\necho \"gv $*\" >> '" + g_log + "'\n");

        ::mkdir((std::string(std::getenv("XDG_DATA_HOME")) + "/applications").c_str(), 0700);
        writeApp("velk-terminal-viewer.desktop", g_terminalViewer, true,
                 "image/png;application/pdf;");
        writeApp("velk-window-viewer.desktop", windowViewer, false, "image/png;");
        // GIO learns which applications take a type from this index, which the
        // desktop keeps beside the entries (update-desktop-database).
        writeFile(std::string(std::getenv("XDG_DATA_HOME")) + "/applications/mimeinfo.cache",
                  "[MIME Cache]\nimage/png=velk-terminal-viewer.desktop;velk-window-viewer.desktop;\n"
                  "application/pdf=velk-terminal-viewer.desktop;\n");
        writeFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
                  "[Default Applications]\nimage/png=velk-terminal-viewer.desktop\n"
                  "application/pdf=velk-terminal-viewer.desktop\n");

        // Two terminals: the desktop's own choice must win over the plain xterm.
        g_withTerminals = home + "/bin-terminals";
        ::mkdir(g_withTerminals.c_str(), 0700);
        for (const char* name : {"x-terminal-emulator", "xterm"})
            writeScript(g_withTerminals + "/" + name,
                        "echo \"" + std::string(name) + " $*\" >> '" + g_log
                            + "'\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
        g_withoutTerminals = home + "/bin-empty";
        ::mkdir(g_withoutTerminals.c_str(), 0700);
    }

    void SetUp() override
    {
        std::remove(g_log.c_str());
        m_path = std::getenv("PATH");
        m_folder = velk::test::makeTempFolder("view");
    }
    void TearDown() override { setenv("PATH", m_path.c_str(), 1); }

    // Opens `file` with PATH set to `bin` and waits for what was started.
    velk::LaunchResult openAndWait(const std::string& file, const std::string& bin)
    {
        setenv("PATH", bin.c_str(), 1);
        velk::LaunchService& launcher = velk::gioLaunchService();
        const velk::LaunchResult result = launcher.launchDocument(file);
        if (result.pid)
            launcher.waitForProcess(*result.pid);
        return result;
    }

    std::string m_path;
    std::string m_folder;
};

TEST_F(TerminalViewerTest, AGraphicalApplicationForTheTypeIsPreferredToTheTerminalDefault)
{
    const std::string file = m_folder + "$$picture.png";
    writeFile(file, "\x89PNG\r\n\x1a\n");

    const velk::LaunchResult result = openAndWait(file, g_withTerminals);

    EXPECT_EQ(result.status, LaunchStatus::Ok);
    EXPECT_TRUE(result.pid.has_value());
    EXPECT_EQ(readFile(g_log), "gv " + file + "\n");
}

TEST_F(TerminalViewerTest, OnlyTerminalApplicationsRunInTheDesktopsTerminalEmulator)
{
    const std::string file = m_folder + "$$report.pdf";
    writeFile(file, "%PDF-1.4\n");

    const velk::LaunchResult result = openAndWait(file, g_withTerminals);

    EXPECT_EQ(result.status, LaunchStatus::Ok);
    ASSERT_TRUE(result.pid.has_value()) << "the terminal must be waited for";
    EXPECT_EQ(readFile(g_log), "x-terminal-emulator -e " + g_terminalViewer + " " + file + "\n"
                                   + "tv " + file + "\n");
}

TEST_F(TerminalViewerTest, WithoutAnyTerminalEmulatorTheLaunchFails)
{
    const std::string file = m_folder + "$$report.pdf";
    writeFile(file, "%PDF-1.4\n");

    const velk::LaunchResult result = openAndWait(file, g_withoutTerminals);

    EXPECT_EQ(result.status, LaunchStatus::Failed);
    EXPECT_FALSE(result.pid.has_value());
    EXPECT_EQ(readFile(g_log), "");
}

} // namespace
