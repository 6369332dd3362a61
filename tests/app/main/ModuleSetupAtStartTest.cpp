// The program's own per-user setup of the context-menu module: started in the
// background when missing, silent when it works, a warning naming the reason when
// it does not.
#include "app/ModuleSetupAtStart.h"
#include "integration/ModuleSetup.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TestServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velk;
using namespace velk::test;

namespace {

// A velk-shell stand-in: notes that it ran, then runs `body`.
std::string makeShellHost(const std::string& body)
{
    const std::string host = makeTempFolder("host") + "velk-shell";
    writeFile(host, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n" + body + "\n");
    chmod(host.c_str(), 0755);
    return host;
}

// Lets events run until `done` holds or a generous bound passes (a stuck child
// then fails the test instead of hanging it).
template <typename Done>
void runEventsUntil(Done done)
{
    QDeadlineTimer bound(30000);
    while (!done() && !bound.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

TEST(ModuleSetupAtStart, AFailedSetupIsReportedWithItsReason)
{
    struct Case {
        std::string host;
        const char* expected;
    };
    const Case cases[] = {
        {makeShellHost("echo 'velk-shell: cannot load /usr/lib/velk/VelkMenu.so' >&2; exit 1"),
         "failed with exit status 1"},
        {testHome() + "/nowhere/velk-shell", "could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        ScriptedMessageBox boxes;
        QWidget window;
        startModuleSetupIfMissing(*testServices().messages, &window, c.host);
        runEventsUntil([&] { return !boxes.shown.empty(); });
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].owner, &window);
        EXPECT_EQ(boxes.shown[0].icon(), MB_ICONWARNING);
        EXPECT_EQ(boxes.shown[0].caption, "VELK");
        const std::string& text = boxes.shown[0].text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_NE(text.find(c.host + " --setup"), std::string::npos) << text;
        if (fileExists(c.host)) {
            EXPECT_NE(text.find("cannot load /usr/lib/velk/VelkMenu.so"), std::string::npos) << text;
        }
    }
}

TEST(ModuleSetupAtStart, RunsOnlyWhileTheModuleIsMissingAndSaysNothingOnSuccess)
{
    ScriptedMessageBox boxes;
    QWidget window;
    const std::string host = makeShellHost("exit 0");
    startModuleSetupIfMissing(*testServices().messages, &window, host);
    runEventsUntil([&] { return window.findChildren<QObject*>().isEmpty(); });
    EXPECT_EQ(readFile(host + ".args"), "--setup\n");
    EXPECT_TRUE(boxes.shown.empty());

    // Once the registry names an existing module, nothing is started.
    ASSERT_EQ(integration::runModuleSetup(VELK_SHELL), "");
    const std::string untouched = makeShellHost("exit 1");
    startModuleSetupIfMissing(*testServices().messages, &window, untouched);
    runEventsUntil([&] { return window.findChildren<QObject*>().isEmpty(); });
    EXPECT_FALSE(fileExists(untouched + ".args"));
    EXPECT_TRUE(boxes.shown.empty());
}
