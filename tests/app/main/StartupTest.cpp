/*
 * Checks how the programs start and end, partly by calling the main program inside this process
 * and partly by running the built programs as children. Child runs are judged from outside: by
 * exit code, by what reached each output stream, and by traces such as a held lock or a vanished
 * file. Several tests make this process one of the parties, as first instance or as a living
 * viewer. Their waiting loops therefore keep handling events and give up after ten seconds.
 */
#include "MainWindowFixture.h"

#include "app/BatchCommands.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "platform/files/ViewCopyFolder.h"
#include "platform/paths/Paths.h"
#include "tests/support/RunProcess.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

using namespace velk;
using namespace velk::test;

TEST_F(MainWindowTest, ChoosingAKeyInTheKeysWindowShowsIt)
{
    // The key file holds a single key, so the dialog's list has one row and its first item is
    // known to be key 0x1a.
    const std::string keys = makeTempFolder("choose") + "keys.velk";
    writeFile(keys, keysFileBytes({makeKey(0x1a, 1, "laptop")}));
    // The size is taken from the field itself, which is right only while DefaultKeysPath is a
    // character array; for a pointer it would give the pointer's size.
    setFieldText(m_session.Config.DefaultKeysPath, sizeof m_session.Config.DefaultKeysPath, keys);

    // The zero timer does not fire here but at the next turn of an event loop, which is the one
    // the modal dialog runs inside the click below. It has to be queued before that click, because
    // the click does not return while the dialog is open.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QTreeWidget*>("KeyList");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        list->setCurrentItem(list->topLevelItem(0));
        dialog->findChild<QPushButton*>("Ok_Butt")->click();
    });
    click("Keys_Butt");

    auto* info = m_windows->main()->findChild<QLabel*>("Info_Label");
    // The key number is shown in hexadecimal, and the blank before the line break is part of the
    // expected text.
    EXPECT_EQ(info->text().toStdString(), "Key ID:   0x1a \nAlgorithm:  3DES");
    // The choice has to reach both the key in use and the configuration, so both are checked.
    EXPECT_EQ(m_session.CurrentKey.KeyId, 0x1au);
    EXPECT_EQ(m_session.Config.CurrentKeyId, 0x1au);
}

TEST(MainProgramStart, AnArgumentOnlyPointsToTheContextMenu)
{
    ScriptedMessageBox boxes;
    TestSession session;
    EXPECT_EQ(runMainProgram(session, true), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Please select an action by right-clicking on file.");
    EXPECT_EQ(boxes.shown[0].caption, "VELK");
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONINFORMATION);
    // No main window has been made at this point, so the box has no owner.
    EXPECT_EQ(boxes.shown[0].owner, nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

namespace {

// The defaults describe a failed run. A program that never finished is returned with them
// unchanged, so a check for no crash fails without a separate flag for the timeout.
struct Finished {
    int exitCode = -1;
    bool crashed = true;
    std::string out, err;
};

// Runs a program where no display can be reached.
Finished runWithoutDisplay(const char* program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The first two variables lead to a display server. The third picks Qt's platform plugin and
    // could select one that needs no display, which would defeat the purpose of the run.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromLatin1(program), arguments);
    Finished finished;
    // False comes back after 20 seconds, and also when the program could not be started at all;
    // callers see both as a crash with exit code -1.
    if (!process.waitForFinished(20000)) {
        process.kill();
        // Waits for the killed child to be gone before the QProcess object that owns it is
        // destroyed.
        process.waitForFinished();
        return finished;
    }
    finished.exitCode = process.exitCode();
    // The exit code means something only after a normal exit, so a crash is reported separately.
    finished.crashed = process.exitStatus() != QProcess::NormalExit;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
}

} // namespace

// Every program answers --version on standard output, display or not.
TEST(MainProgramStart, EveryProgramTellsItsVersion)
{
    for (const auto& [program, expected] : {std::pair{VELK_PATH, "velk 1.0\n"},
                                            std::pair{VELK_CLI, "velk-cli 1.0\n"},
                                            std::pair{VELK_SHELL, "velk-shell 1.0\n"}}) {
        SCOPED_TRACE(program);
        // The version has to be answered without complaint about the missing display: one line on
        // standard error would fail the check for an empty stream.
        const Finished run = runWithoutDisplay(program, {QStringLiteral("--version")});
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
    }
}

// Without a display the program says on standard error what it would have shown and
// ends by itself, where Qt would abort: a start with arguments as it ends with a
// display, a plain start as a failure.
TEST(MainProgramStart, WithoutADisplayTheMessageGoesToStandardError)
{
    // An option and a file path are both just arguments here and end with 0; only the start with
    // no arguments counts as a failure.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Please select an action by right-clicking on file.\n"},
        {{QStringLiteral("/tmp/notes.txt.velf")}, 0,
         "Please select an action by right-clicking on file.\n"},
        {{}, 1, "velk: no display could be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = runWithoutDisplay(VELK_PATH, c.arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Compares only the beginning, so more text may follow but none may come first. For the
        // plain start the first 32 characters must be the message. A shorter output yields a
        // shorter string and simply fails to match.
        EXPECT_EQ(run.err.substr(0, std::strlen(c.said)), c.said) << "Qt's complaints are not shown";
        EXPECT_EQ(run.out, "");
    }
}

// This process plays the first instance with real windows, and a child process is the second
// start.
TEST(MainProgramStart, ASecondStartRaisesTheFirstInstanceAndEnds)
{
    SingleInstance first;
    ASSERT_TRUE(first.acquire());
    QWidget window;
    window.showMinimized();
    ASSERT_TRUE(first.serve(&window));
    ASSERT_TRUE(window.isMinimized());
    // A minimised progress window of a finished file awaiting OK comes back too.
    QWidget progress;
    progress.showMinimized();
    BatchCommands::Windows windows;
    windows.main = &window;
    windows.progress = &progress;
    TestSession session;
    BatchCommands commands(windows, session);
    // The hook is set before the second process starts, so the raise request cannot arrive without
    // it.
    first.setAfterRaise([&commands] { commands.bringOperationToFront(); });

    QProcess second;
    second.start(QString::fromLatin1(VELK_PATH), {});
    ASSERT_TRUE(second.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Goes on while either result is outstanding: the child still running or the window still
    // minimised. Events must be handled meanwhile, because this process has to act on the child's
    // request; a blocking wait for the child would leave its window minimised.
    while ((second.state() != QProcess::NotRunning || window.isMinimized()) && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(second.state(), QProcess::NotRunning) << "the second start must end by itself";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(window.isMinimized()) << "the first instance's window is restored";
    EXPECT_FALSE(progress.isMinimized()) << "and so is its progress window";

    // Even another object in the same process is refused, so the lock belongs to the object that
    // acquired it and not to the process as a whole.
    SingleInstance third;
    EXPECT_FALSE(third.acquire()) << "the lock stays with the first instance";
}

TEST(MainProgramStart, InstanceNamesCarryVersionAndLogin)
{
    // For a login of ann the names are VELK-1.0-ann and VELK-1.0-ann-MAPPED, so users with
    // different logins do not meet in one instance.
    const QString login = QString::fromStdString(loginName());
    EXPECT_EQ(SingleInstance::instanceName(), "VELK-1.0-" + login);
    EXPECT_EQ(SingleInstance::channelName(), "VELK-1.0-" + login + "-MAPPED");
}

namespace {

// What a killed viewing leaves: a view folder with its copy, its lock held by nobody.
std::string leaveStaleViewCopy()
{
    // The name is fixed, so a later call may find the folder still there; the result of mkdir is
    // ignored for that reason, and the file is written anew.
    const std::string folder = privateTempFolder() + kViewFolderPrefix + "killed";
    ::mkdir(folder.c_str(), 0700);
    writeFile(folder + "/report.txt", "decrypted text of a viewing that was killed");
    return folder + "/report.txt";
}

// Whether some process holds the single-instance lock.
bool instanceRuns()
{
    const QByteArray path = (instanceFolder() + SingleInstance::instanceName()).toLocal8Bit();
    // The file is opened without being created, so a lock file that does not exist counts as no
    // running instance.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // With LOCK_NB the call returns at once, and a refusal means somebody else holds the lock. If
    // it is granted instead, closing the descriptor gives it back.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

TEST(MainProgramStart, EveryStartOfEveryProgramWipesTheViewCopiesNoLivingProcessViews)
{
    // This folder belongs to a living process, this one, and must survive each start below.
    const ViewCopyFolder living;
    ASSERT_FALSE(living.path().empty());
    writeFile(living.path() + "report.txt", "viewed right now");

    std::string copy = leaveStaleViewCopy();
    QProcess program;
    program.start(QString::fromLatin1(VELK_PATH), {});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Waits for both the wipe and the lock. The starts further down are meant to meet a running
    // instance, so seeing the old copy vanish is not enough.
    while ((fileExists(copy) || !instanceRuns()) && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(fileExists(copy)) << "the first start of velk";
    ASSERT_TRUE(instanceRuns());

    // While that instance runs: a second velk that only raises it, the context
    // menu's program and the command line.
    const std::vector<std::vector<std::string>> starts = {
        {VELK_PATH}, {VELK_SHELL, "--help"}, {VELK_CLI, "--help"}};
    for (const std::vector<std::string>& start : starts) {
        // The start before has wiped its copy, so each program gets a new one to find.
        copy = leaveStaleViewCopy();
        // These programs end by themselves, the second velk because an instance already runs, so
        // the call can wait for each of them.
        const ProcessResult ran = runProcess(start);
        EXPECT_EQ(ran.exitCode, 0) << start[0] << ran.err;
        EXPECT_FALSE(fileExists(copy)) << start[0];
    }
    program.terminate();
    program.waitForFinished(10000);
    // Read last, so the living copy has outlasted four starts and also the end of the first
    // instance.
    EXPECT_EQ(readFile(living.path() + "report.txt"), "viewed right now");
    ::unlink((living.path() + "report.txt").c_str());
}
