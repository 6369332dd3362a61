// The GIO launcher against a desktop of our own: a viewer application installed in
// the throwaway XDG folders as the default for text/plain and for a URI scheme.
#include "platform/launch/Launcher.h"
#include "tests/support/ScriptedServices.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace {

using velk::LaunchStatus;

// Launches documents and URIs through the GIO launch service and judges the outcome by a marker
// file that a small shell script writes with its arguments. The suite set-up installs that script
// as a desktop application once, and each test starts by deleting the marker, so a marker found
// later comes from a launch made since. Document launches return a process to wait for, while URI
// launches return just success or failure, so those tests poll for the marker.
std::string g_marker;

// The viewer sleeps before it writes down what it was given: a caller that returns
// from the wait before the viewer ended finds no marker.
class LaunchTest : public ::testing::Test {
protected:
    // Runs once, before the first test. XDG_DATA_HOME and XDG_CONFIG_HOME must already be set,
    // because a std::string cannot be built from the null that getenv returns for a missing
    // variable.
    static void SetUpTestSuite()
    {
        const std::string home = velk::test::testHome();
        const std::string data = std::getenv("XDG_DATA_HOME");
        const std::string config = std::getenv("XDG_CONFIG_HOME");
        g_marker = home + "/viewer-marker";
        const std::string script = home + "/velk-test-viewer.sh";
        velk::test::writeFile(script, "#!/bin/sh\nsleep 0.3\necho \"$@\" > '" + g_marker + "'\n");
        ::chmod(script.c_str(), 0700);
        ::mkdir((data + "/applications").c_str(), 0700);
        // %u is replaced by the one file or URI being opened. A URI scheme is matched through the
        // pseudo type x-scheme-handler/ followed by its name, so one entry serves both kinds of
        // launch.
        velk::test::writeFile(data + "/applications/velk-test-viewer.desktop",
                              "[Desktop Entry]\nType=Application\nName=VELK test viewer\nExec="
                                  + script
                                  + " %u\nMimeType=text/plain;x-scheme-handler/velktest;\n");
        // The desktop file merely declares what the viewer can open; this list makes it the
        // default.
        velk::test::writeFile(config + "/mimeapps.list",
                              "[Default Applications]\ntext/plain=velk-test-viewer.desktop\n"
                              "x-scheme-handler/velktest=velk-test-viewer.desktop\n");
    }

    void SetUp() override { std::remove(g_marker.c_str()); }

    static bool waitForMarker()
    {
        // Up to 100 pauses of 50 ms, so about 5 seconds at most, against the script's own 0.3.
        for (int i = 0; i < 100 && !velk::test::fileExists(g_marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return velk::test::fileExists(g_marker);
    }

    velk::LaunchService& launcher = velk::gioLaunchService();
};

TEST_F(LaunchTest, DocumentOpensWithItsDefaultApplicationAndTheWaitOutlastsIt)
{
    const std::string page = velk::test::makeTempFolder("doc") + "notes.txt";
    velk::test::writeFile(page, "hello\n");

    const velk::LaunchResult result = launcher.launchDocument(page);
    ASSERT_EQ(result.status, LaunchStatus::Ok);
    ASSERT_TRUE(result.pid.has_value());
    launcher.waitForProcess(*result.pid);

    // Checked without polling, straight after the wait: had it returned at once, the script would
    // still be asleep.
    EXPECT_TRUE(velk::test::fileExists(g_marker)) << "the wait ended before the viewer";
    EXPECT_NE(velk::test::readFile(g_marker).find("notes.txt"), std::string::npos);
}

TEST_F(LaunchTest, TextEditorFallbackTakesAnyFile)
{
    const std::string file = velk::test::makeTempFolder("bin") + "$$data.velk-unknown";
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    velk::test::writeFile(file, std::string("\x00\x01\x02\xff", 4));

    const velk::LaunchResult result = launcher.launchWithTextEditor(file);
    ASSERT_EQ(result.status, LaunchStatus::Ok);
    ASSERT_TRUE(result.pid.has_value());
    launcher.waitForProcess(*result.pid);
    // The viewer is the default for text/plain, so its marker shows that the file reached the text
    // handler in spite of its unknown extension.
    EXPECT_NE(velk::test::readFile(g_marker).find("data.velk-unknown"), std::string::npos);
}

TEST_F(LaunchTest, TypeWithoutDefaultApplicationIsNoAssociation)
{
    const std::string file = velk::test::makeTempFolder("bin") + "data.velk-unknown";
    velk::test::writeFile(file, std::string("\x00\x01\x02\xff", 4));
    // Guessed from the name alone, as no data is passed. If the system has an application for that
    // type, the launch would start it, so the test is skipped.
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, nullptr);
    GAppInfo* existing = g_app_info_get_default_for_type(type, FALSE);
    g_free(type);
    if (existing) {
        g_object_unref(existing);
        GTEST_SKIP() << "this system has a default application for unknown data";
    }
    const velk::LaunchResult result = launcher.launchDocument(file);
    EXPECT_EQ(result.status, LaunchStatus::NoAssociation);
    EXPECT_FALSE(result.pid.has_value());
}

TEST_F(LaunchTest, MissingDocumentFails)
{
    const velk::LaunchResult result =
        launcher.launchDocument(velk::test::testHome() + "/no-such-page.txt");
    // Plain text does have a default application here, so the failure comes from the missing file
    // and must not be reported as NoAssociation.
    EXPECT_EQ(result.status, LaunchStatus::Failed);
    EXPECT_FALSE(result.pid.has_value());
}

TEST_F(LaunchTest, UriGoesToTheSchemeHandler)
{
    EXPECT_TRUE(launcher.openUri("velktest:hello"));
    ASSERT_TRUE(waitForMarker());
    EXPECT_NE(velk::test::readFile(g_marker).find("velktest:hello"), std::string::npos);
}

TEST_F(LaunchTest, UriWithoutHandlerFails)
{
    EXPECT_FALSE(launcher.openUri("velk-no-handler:x"));
}

} // namespace
