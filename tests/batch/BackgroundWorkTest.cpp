// The thread of a command's work reaches the user only through the window thread.
#include "batch/BackgroundWork.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace velk::test {
namespace {

// A help viewer that opens nothing; the test needs only its address, to tell whether the work was
// given it.
class NoHelp final : public HelpViewer {
public:
    void showPage(const std::string&, QWidget*) override { ++shown; }
    int shown = 0;
};

TEST(BackgroundWork, TheWorksQuestionsAreAskedOnTheWindowThreadAndItOpensNoWindowOfItsOwn)
{
    ScriptedMessageBox boxes;
    ScriptedFileDialogs dialogs;
    dialogs.nextOpen.push_back({"/somewhere/chosen.txt"});
    RecordingCursor cursor;
    std::thread::id askedOn;
    boxes.onShow = [&askedOn](const ShownMessage&) {
        askedOn = std::this_thread::get_id();
        return int(IDYES);
    };
    NoHelp viewer;
    Services windowThread = testServices();
    windowThread.help = &viewer;

    int answer = 0;
    // Starts with an entry, so an empty list afterwards proves that the call returned an empty
    // selection.
    std::vector<std::string> opened{"not asked"};
    // Starts non-null, so the null found at the end must have come from the services handed to the
    // work.
    HelpViewer* help = &viewer;
    BackgroundWork work;
    ASSERT_TRUE(work.start(windowThread, [&](const Services& services) {
        answer = services.showMessage(nullptr, "Go on?", kAppTitle, MB_ICONQUESTION | MB_YESNO);
        opened = services.dialogs->openFiles(nullptr, "Encrypt files", "");
        services.setBusyCursor();
        help = services.help;
    }));
    // The question is answered on this thread while it waits here; a plain join would leave both
    // threads waiting for each other. It also has to come before the checks, since the work writes
    // to the local variables they read.
    work.waitForEnd();

    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(askedOn, std::this_thread::get_id()) << "the window thread shows the box";
    EXPECT_TRUE(opened.empty()) << "a dialog opened by the thread of work is cancelled";
    // A file was ready in the scripted dialogs, so the empty result means that they were never
    // reached.
    EXPECT_TRUE(dialogs.titles.empty());
    EXPECT_TRUE(cursor.log.empty());
    EXPECT_EQ(help, nullptr);
}

} // namespace
} // namespace velk::test
