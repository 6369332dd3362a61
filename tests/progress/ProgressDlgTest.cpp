// The progress window on the offscreen platform, alone and driven by the engine.
#include "config/Config.h"
#include "progress/Progress_Dlg.h"
#include "platform/files/FileLayer.h"
#include "batch/BackgroundWork.h"
#include "tests/batch/CommandCalls.h"
#include "platform/progress/ProgressState.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TestSession.h"
#include "tests/support/ScriptedServices.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>
#include <thread>

namespace velk::test {
namespace {

/// The real file layer calling a hook on every read, so that a test can act
/// while an encryption runs (as a user pressing Cancel would).
// Runs `hook` while a file is being worked on, always on the window's thread: at
// every read or write made there, and from a timer that fires whenever the engine
// lets events run. Reads and writes made on the engine's helper threads are slowed
// instead, so that the window's thread gets its turn before the file is done.
class HookedReads final : public FileLayer {
public:
    // Puts itself in place as the file layer and starts the 1 ms timer. The hooks capture locals
    // of the test by reference, so those have to be declared before this object and outlive it.
    explicit HookedReads(std::function<void()> hook) : m_hook(std::move(hook))
    {
        setFileLayer(this);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { m_hook(); });
        m_poll.start(1);
    }
    ~HookedReads() override { setFileLayer(nullptr); }
    ssize_t read(int fd, void* data, std::size_t size) override
    {
        visit();
        return FileLayer::read(fd, data, size);
    }
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override
    {
        visit();
        return FileLayer::pread(fd, data, size, offset);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override
    {
        visit();
        return FileLayer::pwrite(fd, data, size, offset);
    }

private:
    // The hooks read and click widgets, which Qt allows only on the application's main thread. On
    // another thread the call just sleeps 20 ms and then goes on to the real read or write.
    void visit()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_hook();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::function<void()> m_hook;
    QTimer m_poll;
};

class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempFolder("progress");
        timer.setInterval(1000);
        // The main-program variant is handed its timer from outside; the shell variant creates its
        // own.
        dlg.attachProgressTimer(&timer);
        session.services.display = &dlg;
        session.CurrentKey.KeyId = 1;
        session.CurrentKey.Algorithm = 1;
    }

    // Finds controls by Qt object name, and the callers use the result without a null check.
    // Renaming a control in the window therefore means renaming it here too.
    template <typename T>
    T* control(const char* name) { return dlg.findChild<T*>(name); }
    QString text(const char* name) { return control<QLabel>(name)->text(); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    int bar() { return control<QProgressBar>("ProgressBar")->value(); }

    TestSession session;
    std::string folder;
    ScriptedMessageBox boxes;
    RecordingCursor cursor;
    QTimer timer;
    // Declared last because it is built from the session and uses the timer. Members are destroyed
    // in reverse order, so the window goes before both.
    TProgressDlg dlg{TProgressDlg::Variant::MainProgram, session};
};

TEST_F(ProgressWindow, StartsHiddenWithItsControlsInTheirInitialState)
{
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Processing file...");
    EXPECT_GE(dlg.width(), 313);
    EXPECT_GE(dlg.height(), 209);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(text("Label1"), "PROCESSING  FILE");
    EXPECT_TRUE(control<QLabel>("Label1")->font().bold());
    EXPECT_EQ(text("File"), "");
    EXPECT_EQ(text("ETA_Label"), "");
    EXPECT_EQ(text("Percent_Label"), "0%");
    EXPECT_EQ(control<QProgressBar>("ProgressBar")->maximum(), 100);
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(button("OKBtn")->text(), "&OK");
    EXPECT_TRUE(button("OKBtn")->isDefault());
    EXPECT_EQ(button("CancelBtn")->text(), "&Cancel");
    EXPECT_FALSE(button("OKBtn")->isEnabled());
    EXPECT_FALSE(button("CancelBtn")->isEnabled());
    EXPECT_FALSE(timer.isActive());
}

TEST_F(ProgressWindow, ShellVariantOwnsItsTimerAndShiftsTheButtons)
{
    TProgressDlg shell(TProgressDlg::Variant::ShellExtension, session);
    QTimer* own = shell.findChild<QTimer*>("ProgressTimer");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(shell.progressTimer(), own);
    EXPECT_EQ(own->interval(), 1000);
    EXPECT_FALSE(own->isActive());
    shell.show();
    dlg.show();
    // With equal widths, the difference in x below comes from the shift of 48 pixels and not from
    // a differently sized window. Both windows are shown first so that their layouts have been
    // applied.
    ASSERT_EQ(shell.width(), dlg.width());
    EXPECT_EQ(shell.findChild<QPushButton*>("OKBtn")->x(), button("OKBtn")->x() + 48);
    EXPECT_EQ(shell.findChild<QPushButton*>("CancelBtn")->x(), button("CancelBtn")->x() + 48);
    shell.beginProcessing(true);
    EXPECT_TRUE(own->isActive());
    shell.stopTimer();
    EXPECT_FALSE(own->isActive());
}

TEST_F(ProgressWindow, EstimateRateAndElapsedTimeFromTheFirstSecond)
{
    std::int64_t nowMs = 0;
    // Replaces the window's clock with a variable, so the test moves time by assigning nowMs and
    // calls the timer handler itself instead of waiting.
    dlg.setClock([&] { return nowMs; });
    dlg.startFile("/x", false);
    dlg.beginProcessing(true);
    // A tick before any work is done promises nothing.
    nowMs = 1000;
    dlg.ProgressTimerTimer();
    EXPECT_EQ(text("ETA_Label"), "Estimated remaining time: Undefined.");
    EXPECT_EQ(text("Rate_Label"), "Elapsed time: 00:00:01");

    dlg.showBytes(9ull << 20, 100ull << 20); // 9 MiB of 100 at 1.0 s
    nowMs = 2000;
    // The report at 1.0 s gives 9 MiB/s, and the 91 MiB left then need 10.1 s. A second later 9.1
    // s remain, shown as 10. The rate stays 9.0 because it is taken at the time of the report, not
    // of this tick.
    dlg.ProgressTimerTimer();
    EXPECT_EQ(session.progress.ElapsedSeconds, 2u) << "the shared seconds are still counted";
    EXPECT_EQ(text("ETA_Label"), "Estimated remaining time: 00:00:10");
    EXPECT_EQ(text("Rate_Label"), "Elapsed time: 00:00:02   Rate: 9.0 MiB/s");

    // Between reports the estimate counts down, and stays above zero while work is left.
    nowMs = 30000;
    dlg.ProgressTimerTimer();
    EXPECT_EQ(text("ETA_Label"), "Estimated remaining time: 00:00:01");

    // 3725 seconds left is shown as hours, minutes and seconds.
    dlg.startFile("/y", false);
    dlg.beginProcessing(true);
    nowMs += 1000;
    // The new file starts its own estimate: 1 byte in its first second leaves 3725 bytes at 1 byte
    // per second, and 3725 = 3600 + 2 * 60 + 5. Speed carried over from the first file would spoil
    // this figure.
    dlg.showBytes(1, 3726);
    dlg.ProgressTimerTimer();
    EXPECT_EQ(text("ETA_Label"), "Estimated remaining time: 01:02:05");
}

TEST_F(ProgressWindow, WipeShowsItsPassAndFileCountsGoWithTheirCommand)
{
    std::int64_t nowMs = 0;
    dlg.setClock([&] { return nowMs; });
    dlg.showFileCount(2, 5);
    dlg.startFile("/x", true);
    dlg.beginProcessing(false);
    EXPECT_EQ(text("Count_Label"), "File 2 of 5");
    EXPECT_TRUE(control<QLabel>("Count_Label")->isVisible());
    dlg.showPass(0, 35);
    nowMs = 7000;
    // The pass index counts from zero, so 7 means seven passes are done and the eighth is running.
    // Seven passes in 7 s leave 28 passes at one second each.
    dlg.showPass(7, 35);
    dlg.ProgressTimerTimer();
    EXPECT_EQ(text("Rate_Label"), "Elapsed time: 00:00:07   Pass 8 of 35");
    EXPECT_EQ(text("ETA_Label"), "Estimated remaining time: 00:00:28");

    // Hiding the window ends the command and drops its file count; otherwise the next file would
    // still show "File 2 of 5".
    dlg.hideDisplay();
    dlg.startFile("/y", false); // a command that tells no count shows none
    EXPECT_FALSE(control<QLabel>("Count_Label")->isVisible());
}

TEST_F(ProgressWindow, ALongPathIsCutInTheMiddleAndReadInFullInItsTooltip)
{
    // 121 characters, too long for the label at its initial width. The start and the file name
    // must survive the cut, with an ellipsis (U+2026) in between.
    const std::string path = "/home/h1-work/" + std::string(40, 'd') + "/more/"
                             + std::string(40, 'e') + "/Documents/report.txt";
    dlg.startFile(path, false);
    QLabel* file = control<QLabel>("File");
    const QString shown = file->text();
    EXPECT_TRUE(shown.startsWith("/home/h1-work/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("report.txt")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(file->fontMetrics().horizontalAdvance(shown), file->contentsRect().width());
    EXPECT_EQ(file->toolTip(), QString::fromStdString(path));

    // A wider window shows more of it.
    dlg.resize(dlg.width() * 3, dlg.height());
    // Lets pending layout and resize events run, so the label has its new width before its text is
    // read.
    QCoreApplication::processEvents();
    EXPECT_GT(file->text().size(), shown.size());
}

TEST_F(ProgressWindow, OpensCentredOnTheWindowTheUserWorksIn)
{
    QWidget owner;
    owner.setGeometry(40, 60, 700, 500);
    owner.show();
    // Makes the owner the active window explicitly, so the test does not depend on the platform
    // giving it the focus.
    QApplication::setActiveWindow(&owner);
    dlg.startFile("/x", false);
    EXPECT_LE((dlg.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);
    // The window has to be closed in between, because the second half checks where it is placed
    // when it opens again.
    dlg.hideDisplay();

    // With no window of VELK's about, on the middle of the screen.
    owner.hide();
    dlg.startFile("/y", false);
    const QPoint screenCentre = dlg.screen()->availableGeometry().center();
    EXPECT_LE((dlg.frameGeometry().center() - screenCentre).manhattanLength(), 4);
}

TEST_F(ProgressWindow, EscapeClosesACompletedWindowButNeverAWipeUnderWay)
{
    dlg.startFile("/x", false);
    dlg.showCompleted(true);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(boxes.shown.empty());

    // A wipe leaves OK enabled as the last file left it; Escape must not hide it.
    dlg.startFile("/y", false);
    dlg.showCompleted(true);
    dlg.startFile("/z", true);
    dlg.beginProcessing(false);
    // Makes sure the case is a real one: with OK disabled, the Escape below would prove nothing
    // about a wipe.
    ASSERT_TRUE(button("OKBtn")->isEnabled());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ProgressWindow, ASingleFileEncryptionStaysCompletedUntilOk)
{
    const std::string path = folder + "one.txt";
    writeFile(path, std::string(100000, 'x'));
    bool sawWorkingState = false;
    HookedReads spy([&] {
        const bool working = dlg.isVisible() && button("CancelBtn")->isEnabled() &&
                             !button("OKBtn")->isEnabled() && timer.isActive() && session.progress.ProgressBusy &&
                             text("File") == QString::fromStdString(path) &&
                             control<QLabel>("File")->toolTip() == QString::fromStdString(path);
        // Collected with "or", because the hook also runs at moments when the window is not yet,
        // or no longer, in its working state. One call that finds the conditions met together is
        // enough.
        sawWorkingState = sawWorkingState || working;
    });
    // Runs on the window's own thread, unlike the cancel test below, which uses BackgroundWork.
    ASSERT_EQ(encryptAsCommand(session, path), 0);
    EXPECT_TRUE(sawWorkingState);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Processing file... COMPLETED!");
    EXPECT_EQ(text("Percent_Label"), "100%");
    EXPECT_EQ(bar(), 100);
    // Under a second: no numeric estimate was ever shown.
    EXPECT_EQ(text("ETA_Label"), "Estimated remaining time: finished.");
    EXPECT_TRUE(button("OKBtn")->isEnabled());
    EXPECT_FALSE(button("CancelBtn")->isEnabled());
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(session.progress.ProgressBusy);

    QTest::mouseClick(button("OKBtn"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    // Closing with OK also puts the bar back to 0, ready for the next file.
    EXPECT_EQ(bar(), 0);
}

TEST_F(ProgressWindow, WithSeveralFilesSelectedEachCompletionHidesTheWindow)
{
    writeFile(folder + "one.txt", "some text");
    writeFile(folder + "two.txt", "more text");
    FileBatch batch(sessionFileJob(session, dlg), session.services, currentFileKey(session));
    // With two files in the batch the window must not wait for OK after either of them, in
    // contrast to the single file above. The title keeps the text of the last completion even
    // though the window is hidden.
    batch.run({folder + "one.txt", folder + "two.txt"}, [&](const std::string& p) { return batch.encrypt(p); });
    ASSERT_EQ(batch.succeeded().size(), 2u);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "Processing file... COMPLETED!");
}

TEST_F(ProgressWindow, CancelAsksAndOnlyYesAborts)
{
    dlg.startFile("/x", false);
    dlg.beginProcessing(true);
    // Set by hand, as no engine runs in this test.
    session.progress.ProgressBusy = true;
    // The answer has to be queued before the click, because the question is asked and answered
    // within it.
    boxes.answerNext(IDNO);
    QTest::mouseClick(button("CancelBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Are you sure you want to abort the operation?");
    EXPECT_EQ(boxes.shown[0].caption, "VELK");
    EXPECT_EQ(boxes.shown[0].style, unsigned(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(boxes.shown[0].owner, button("CancelBtn"));
    // No leaves the operation and the window untouched; the Yes below sets the abort flag and
    // hides the window at once.
    EXPECT_FALSE(session.progress.AbortRequested);
    EXPECT_TRUE(dlg.isVisible());

    boxes.answerNext(IDYES);
    QTest::keyClick(&dlg, Qt::Key_Escape); // Escape is the Cancel button
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(session.progress.AbortRequested);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ProgressWindow, CancelDuringEncryptionRemovesTheOutput)
{
    const std::string path = folder + "long.bin";
    writeFile(path, std::string(2 * 1024 * 1024, 'y'));
    boxes.answerNext(IDYES);
    bool pressed = false;
    HookedReads user([&] {
        // The hook is called many times but only one answer is queued, so the button is pressed
        // once. Waiting for it to be enabled matters too, since a click on a disabled button does
        // nothing.
        if (!pressed && button("CancelBtn")->isEnabled()) {
            pressed = true;
            button("CancelBtn")->click();
        }
    });
    // As the windows run it: beside the window, which stays live for Cancel.
    int result = -1;
    BackgroundWork work;
    // The work uses the Services passed to it and not session.services, because it runs beside the
    // window's thread.
    work.start(session.services,
               [&](const Services& services) { result = encryptAsCommand(session, path, services); });
    // Events go on being handled during this wait, which is how the hook's timer gets to press
    // Cancel. `result` is read only afterwards, when the work has finished writing it.
    work.waitForEnd();
    // A cancelled encryption returns 1, where a completed one returns 0; the initial -1 would mean
    // that the command never ran to its end.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(fileExists(path + ".velf"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(session.progress.ProgressBusy);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(ProgressWindow, EscapeDoesNothingWhileCancelIsDisabled)
{
    // startFile alone shows the window but leaves Cancel disabled; beginProcessing(true) is what
    // enables it. Escape stands for Cancel, so here it must not even ask.
    dlg.startFile("/x", false);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ProgressWindow, WipeKeepsCancelDisabledAndEndsHidden)
{
    const std::string path = folder + "wipe.bin";
    writeFile(path, std::string(3000, 'w'));
    dlg.startFile("/earlier", false);
    dlg.showCompleted(true); // OK left enabled by an earlier file
    bool cancelEverEnabled = false;
    bool okKept = true;
    HookedReads watch([&] {
        // One flag remembers whether Cancel was enabled at any call, the other whether OK stayed
        // enabled at all of them. A single deviation during the wipe is kept until the checks
        // below.
        cancelEverEnabled |= button("CancelBtn")->isEnabled();
        okKept &= button("OKBtn")->isEnabled();
    });
    ASSERT_EQ(wipeAsCommand(session, path), 0);
    EXPECT_FALSE(cancelEverEnabled);
    EXPECT_TRUE(okKept);
    EXPECT_FALSE(dlg.isVisible());
    // OK is kept as it was while the wipe runs and is disabled once the wipe has ended.
    EXPECT_FALSE(button("OKBtn")->isEnabled());
    EXPECT_EQ(text("Percent_Label"), "100%");
    EXPECT_EQ(dlg.windowTitle(), "Processing file... COMPLETED!");
}

TEST_F(ProgressWindow, CursorFollowsTheBusyStateExceptOverCancel)
{
    session.progress.ProgressBusy = false;
    // While nothing is being processed these handlers leave the cursor alone. The Cancel button is
    // the exception and sets the normal cursor in either state.
    dlg.FormMouseMove();
    dlg.ProgressBarMouseMove();
    dlg.FileMouseMove();
    EXPECT_TRUE(cursor.log.empty());
    dlg.CancelBtnMouseMove();
    EXPECT_EQ(cursor.log, std::vector<std::string>{"normal"});

    session.progress.ProgressBusy = true;
    cursor.log.clear();
    dlg.show();
    QTest::mouseMove(control<QLabel>("Percent_Label"), QPoint(5, 5));
    dlg.Label1MouseMove();
    dlg.OKBtnMouseMove();
    EXPECT_TRUE(cursor.busy);
    QTest::mouseMove(control<QLabel>("File"), QPoint(5, 5));
    dlg.FileMouseMove();
    // The file label shows the normal cursor even during work, as Cancel does; the form behind it
    // brings the busy cursor back.
    EXPECT_FALSE(cursor.busy);
    dlg.FormMouseMove();
    EXPECT_TRUE(cursor.busy);
    dlg.CancelBtnMouseMove();
    EXPECT_FALSE(cursor.busy);
}

TEST_F(ProgressWindow, RealMouseMovesWhileWorkingSetTheCursorOfTheControlUnderIt)
{
    dlg.startFile("/x", false);
    dlg.beginProcessing(true);
    session.progress.ProgressBusy = true;
    // The window must be on screen before simulated mouse moves can reach its controls.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    struct {
        const char* control; // null: the window's background
        const char* cursorAfter; // the last cursor set, "" for none
    } cases[] = {
        {"File", "normal"},      {"Label1", "busy"},        {"CancelBtn", "normal"},
        {"Percent_Label", "busy"}, {"ETA_Label", ""},       {"ProgressBar", "busy"},
        {nullptr, "busy"},       {"OKBtn", "busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control ? c.control : "window");
        // Cleared for each row, so the last entry belongs to this move. An empty log is a result
        // of its own: ETA_Label sets no cursor.
        cursor.log.clear();
        if (c.control)
            QTest::mouseMove(control<QWidget>(c.control), QPoint(3, 3));
        else
            QTest::mouseMove(&dlg, QPoint(2, 2));
        EXPECT_EQ(cursor.log.empty() ? "" : cursor.log.back(), std::string(c.cursorAfter));
    }
}

TEST_F(ProgressWindow, ACompletedWindowAwaitingOkDoesNotKeepTheProgramRunning)
{
    QWidget mainWindow;
    mainWindow.show();
    dlg.startFile("/x", false);
    dlg.showCompleted(true);
    bool stillRunning = false;
    // Closing the main window must end exec() although the progress window is still open and
    // waiting for OK.
    QTimer::singleShot(20, &mainWindow, [&] { mainWindow.close(); });
    // A way out after 3 seconds: if the open window did keep the program running, the test fails
    // here instead of blocking for good.
    QTimer::singleShot(3000, [&] {
        stillRunning = true;
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    EXPECT_FALSE(stillRunning);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
} // namespace velk::test
