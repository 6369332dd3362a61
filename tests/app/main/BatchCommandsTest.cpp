/*
 * Presses the main window's buttons by object name and checks which messages the user sees, in
 * which order, and what is left on disk and in the settings. A test makes files in a temporary
 * folder, queues the replies and the chosen paths, clicks, and then reads the recorded boxes.
 * Replies and paths must be queued before the click that uses them. Some tests put a FileLayer of
 * their own in place for a scope, which brings a signal, slow reads, a broken lease or
 * copy-on-write blocks into otherwise real file access.
 */
#include "MainWindowFixture.h"
#include "tests/keys/forms/ModalDriver.h"
#include "tests/platform/registry/DatabaseTroubles.h"

#include "tests/batch/CommandCalls.h"
#include "cipher/file/CheckValue.h"
#include "keys/Keys_Manag.h"
#include "keys/StoreMessages.h"
#include "platform/files/FileLayer.h"
#include "platform/progress/ProgressState.h"
#include "platform/signals/StopSignals.h"
#include "tests/support/KeyboardChecks.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <mutex>
#include <set>
#include <unistd.h>

using namespace velk;
using namespace velk::test;

namespace {

// Only the beginnings of the questions; the texts shown go on with file names or counts.
constexpr const char* kWipeQuestion = "Operation completed: WIPE (DELETE) original";
constexpr const char* kOverwrite = "Output file already exists:";

// The folder is joined to the names as it is, so it must end in a slash. The paths come back in
// the order of the names, and each file's contents hold its own name, so that a mix-up between
// files would show when they are read back.
std::vector<std::string> makeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        writeFile(folder + name, "contents of " + name + std::string(100, 'x'));
        paths.push_back(folder + name);
    }
    return paths;
}

} // namespace

TEST_F(MainWindowTest, EachFileDialogIsTitledWithItsCommand)
{
    // Without a key, Encrypt, Decrypt and View stop with an error before they open a file dialog.
    useKey(makeKey(4, 1));
    // Wipe and View ask before they open their dialog, so both questions need a Yes to get that
    // far.
    answer("WARNING: This operation is NOT reversible", IDYES);
    answer("WARNING: Viewing a file", IDYES);
    for (const char* button : {"Enc_Butt", "Dec_Butt", "WipeButt", "ViewFile_Butt"})
        click(button); // every dialog cancelled
    EXPECT_EQ(m_dialogs.titles, (std::vector<std::string>{"Encrypt files", "Decrypt files",
                                                          "Wipe files", "View file"}));
}

TEST_F(MainWindowTest, EncryptCountsADeclinedOverwriteOutOfTheWipeQuestion)
{
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("enc");
    const auto files = makeFiles(folder, {"a.txt", "b.txt", "c.txt"});
    // This output already exists, so b.txt brings up the overwrite question, which is declined
    // below.
    writeFile(folder + "b.txt.velf", "older output");
    m_dialogs.nextOpen.push_back(files);
    answer(kOverwrite, IDNO);
    answer(kWipeQuestion, IDNO);
    m_session.Config.FilesEncrypted = 5;

    click("Enc_Butt");

    EXPECT_EQ(m_dialogs.filters, std::vector<std::string>{"All files (*.*)|*.*"});
    // Five from before and the two files written; the declined one is not counted.
    EXPECT_EQ(m_session.Config.FilesEncrypted, 7u);
    EXPECT_TRUE(fileExists(folder + "a.txt.velf"));
    EXPECT_EQ(readFile(folder + "b.txt.velf"), "older output");
    // The overwrite question comes first, then the wipe question.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    const ShownMessage& question = m_boxes.shown[1];
    // The count reads 2\3, with one backslash: two files encrypted out of three chosen.
    EXPECT_EQ(question.text, "Operation completed: WIPE (DELETE) original of successfully (2\\3) "
                             "encrypted files?\n");
    EXPECT_EQ(question.style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(question.owner, progressWindow());
    EXPECT_TRUE(fileExists(files[0])) << "No keeps the originals";
}

TEST_F(MainWindowTest, AJobAndItsQuestionsGoOnWhileAModalDialogIsOpen)
{
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("modal");
    // Three MiB keep the job going for a while, and small.txt, which comes second, brings a
    // question in the middle of it.
    writeFile(folder + "big.bin", std::string(3 << 20, 'b'));
    const auto small = makeFiles(folder, {"small.txt"});
    writeFile(folder + "small.txt.velf", "older output");
    m_dialogs.nextOpen.push_back({folder + "big.bin", small[0]});
    answer(kOverwrite, IDYES);
    answer(kWipeQuestion, IDNO);

    // The click returns at once: the files are worked on beside the window.
    auto* encrypt = m_windows->main()->findChild<QPushButton*>("Enc_Butt");
    ASSERT_NE(encrypt, nullptr);
    // Pressed directly instead of through click(), because the test needs to go on while the job
    // is still running.
    encrypt->click();
    BatchCommands& commands = *m_windows->commands();
    ASSERT_TRUE(commands.working());

    // A modal dialog (About, Help, Options, any box) runs its own event loop;
    // the job, its question and its end go on under it.
    QDialog modal(m_windows->main());
    bool endedUnderTheDialog = false;
    QTimer look;
    // The dialog is the context object, so the connection ends with it. Whether the dialog is
    // still open is noted before accept() closes it; that is what proves the job did not wait for
    // it.
    QObject::connect(&look, &QTimer::timeout, &modal, [&] {
        if (!commands.working()) {
            endedUnderTheDialog = modal.isVisible();
            modal.accept();
        }
    });
    look.start(10);
    QTimer::singleShot(20000, &modal, &QDialog::reject); // a stalled job fails, never hangs
    modal.exec();

    EXPECT_TRUE(endedUnderTheDialog);
    // The encrypted file begins with the four letters VELK, so real output was written.
    EXPECT_EQ(readFile(folder + "big.bin.velf").substr(0, 4), "VELK");
    EXPECT_NE(readFile(folder + "small.txt.velf"), "older output");
    // The overwrite question and the wipe question, both asked while the dialog was open.
    EXPECT_EQ(texts().size(), 2u) << ::testing::PrintToString(texts());
    EXPECT_FALSE(m_session.progress.ProgressBusy);
}

TEST_F(MainWindowTest, AStopSignalEndsEncryptionAsCancelWouldAndAsksNothingMore)
{
    // Sends the signal once the first file is being read.
    struct SignalOnRead final : FileLayer {
        // The layer puts itself in place when built and takes itself out when destroyed, so its
        // scope decides which file access it sees.
        SignalOnRead() { setFileLayer(this); }
        ~SignalOnRead() override { setFileLayer(nullptr); }
        ssize_t read(int fd, void* data, std::size_t size) override
        {
            // raise() returns only after the handler has run, so the stop request is already
            // recorded when the real read begins.
            raiseOnce();
            return FileLayer::read(fd, data, size);
        }
        ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override
        {
            raiseOnce();
            return FileLayer::pread(fd, data, size, offset);
        }
        // Workers read side by side; a second SIGTERM would end the process the
        // default way, so only the first read may send it.
        void raiseOnce()
        {
            // test_and_set returns the old value in one atomic step, so just one of the workers
            // finds the flag clear.
            if (!m_sent.test_and_set())
                std::raise(SIGTERM);
        }
        std::atomic_flag m_sent;
    };
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("stop");
    writeFile(folder + "first.bin", std::string(3 << 20, 'f'));
    const auto second = makeFiles(folder, {"second.txt"});
    m_dialogs.nextOpen.push_back({folder + "first.bin", second[0]});
    // The handlers must be in place before the first read; without them SIGTERM would end the test
    // program.
    installStopSignalHandlers();
    // Declared outside the inner block, so the request can still be seen after the job and is
    // forgotten when the test ends.
    const ScopedStopRequest forgetTheSignal;
    {
        SignalOnRead layer;
        click("Enc_Butt");
    }
    EXPECT_TRUE(stopRequested());

    EXPECT_TRUE(m_boxes.shown.empty()) << "no wipe question";
    EXPECT_FALSE(progressWindow()->isVisible());
    EXPECT_FALSE(m_session.progress.ProgressBusy);
    std::vector<std::string> names;
    // The whole folder is listed, so an unfinished output under any name would be noticed, not
    // just one with the usual ending.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first.bin", "second.txt"}));
}

TEST_F(MainWindowTest, TheEndOfABatchNamesTheFileTheUserCancelled)
{
    // Reads slow enough that the user can press Cancel on the big file.
    struct SlowReads final : FileLayer {
        SlowReads() { setFileLayer(this); }
        ~SlowReads() override { setFileLayer(nullptr); }
        ssize_t read(int fd, void* data, std::size_t size) override
        {
            // Each read waits 10 ms, which keeps the big file in work long enough for a timer that
            // ticks every millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return FileLayer::read(fd, data, size);
        }
        ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return FileLayer::pread(fd, data, size, offset);
        }
    };
    // In the first case a.txt is encrypted, big.bin cancelled and b.txt declined, which makes 1\3.
    // In the second nothing was encrypted, so there is nothing to offer for wiping.
    const struct {
        const char* name;
        std::vector<std::string> files;
        const char* wipeQuestionCounts; // null: no question
    } cases[] = {
        // b.txt is declined at the overwrite question after the Cancel: not cancelled.
        {"one of three", {"a.txt", "big.bin", "b.txt"}, "(1\\3)"},
        {"the only file", {"big.bin"}, nullptr},
    };
    useKey(makeKey(0x1a, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from the case before would upset the positions checked below.
        m_boxes.shown.clear();
        const std::string folder = makeTempFolder("cancel");
        makeFiles(folder, {"a.txt", "b.txt"});
        writeFile(folder + "b.txt.velf", "older output");
        writeFile(folder + "big.bin", std::string(4 << 20, 'b'));
        std::vector<std::string> paths;
        for (const std::string& name : c.files)
            paths.push_back(folder + name);
        m_dialogs.nextOpen.push_back(paths);
        // Replies are queued for every question that may come up; the second case needs only the
        // one about aborting.
        answer(kOverwrite, IDNO);
        answer(kWipeQuestion, IDNO);
        answer("Are you sure you want to abort the operation?", IDYES);
        auto* file = progressWindow()->findChild<QLabel*>("File");
        auto* cancel = progressWindow()->findChild<QPushButton*>("CancelBtn");
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            // Cancel is pressed only while the label names big.bin, so a.txt is finished normally
            // and the test cancels the file it means to.
            if (progressWindow()->isVisible() && cancel->isEnabled() && file->text().endsWith("big.bin"))
                cancel->click();
        });
        user.start(1);
        {
            // Slow reads are needed only while the job runs; the files are checked with normal
            // access.
            SlowReads slow;
            click("Enc_Butt");
        }

        const std::vector<std::string> shown = texts();
        // The notice is looked up by its full text, because the number of boxes before it differs
        // between the cases.
        const auto named = std::find(shown.begin(), shown.end(),
                                     "CANCELLED: this file was not processed:\n" + folder + "big.bin");
        ASSERT_NE(named, shown.end()) << ::testing::PrintToString(shown);
        const ShownMessage& notice = m_boxes.shown[named - shown.begin()];
        EXPECT_EQ(notice.owner, progressWindow());
        EXPECT_EQ(notice.icon(), MB_ICONWARNING);
        EXPECT_FALSE(fileExists(folder + "big.bin.velf"));
        if (c.wipeQuestionCounts) {
            // Two past the notice is the end, so exactly one box follows it: the wipe question.
            ASSERT_EQ(named + 2, shown.end()) << "the notice comes just before the question";
            EXPECT_NE(shown.back().find(c.wipeQuestionCounts), std::string::npos) << shown.back();
        } else {
            EXPECT_EQ(named + 1, shown.end()) << "nothing to wipe, no question";
        }
    }
}

TEST_F(MainWindowTest, EncryptWhereEveryFileFailsNamesThemAndOffersNothing)
{
    useKey(makeKey(1, 0));
    const std::string folder = makeTempFolder("none");
    // Neither file exists, so both fail when they are opened. The two errors are gathered into one
    // box, in the order the files were chosen.
    m_dialogs.nextOpen.push_back({folder + "missing1", folder + "missing2"});
    click("Enc_Butt");
    ASSERT_EQ(m_boxes.shown.size(), 1u) << "no summary, no wipe question";
    EXPECT_EQ(m_boxes.shown[0].text, "These files were not encrypted:\n\n" + folder +
                                         "missing1: no such file or directory\n" + folder +
                                         "missing2: no such file or directory");
    EXPECT_EQ(m_boxes.shown[0].icon(), MB_ICONERROR);
    // The list of failures belongs to the main window, unlike the wipe question, whose owner is
    // the progress window.
    EXPECT_EQ(m_boxes.shown[0].owner, m_windows->main());
    EXPECT_EQ(m_session.Config.FilesEncrypted, 0u);
}

TEST_F(MainWindowTest, DecryptNamesEveryFileNotDecryptedOnceAndOffersOnlyTheRestForWiping)
{
    const std::string folder = makeTempFolder("dec");
    const auto files = makeFiles(folder, {"good", "other", "foreign"});
    // The current keys file holds both keys: the message names the one that opens "other".
    writeFile(folder + "keys.velk", keysFileBytes({makeKey(1, 0), makeKey(2, 1)}));
    setFieldText(m_session.Config.CurrentKeysPath, sizeof m_session.Config.CurrentKeysPath, folder + "keys.velk");
    // Key 2 encrypts only "other". Key 1 is chosen after it and stays in use for the rest, so it
    // opens "good" and "foreign" and fails on "other".
    useKey(makeKey(2, 1));
    ASSERT_EQ(encryptQuietly(m_session, files[1]), 0);
    useKey(makeKey(1, 0));
    ASSERT_EQ(encryptQuietly(m_session, files[0]), 0);
    // As another program writes it: no check value.
    setWrittenCheckVersion(0);
    ASSERT_EQ(encryptQuietly(m_session, files[2]), 0);
    // The version applies to all files written from now on, so it is put back right after the one
    // file that needs none.
    setWrittenCheckVersion(velf::kCheckVersion);
    writeFile(folder + "note.velf", "thirty bytes of plain old text");
    // The originals are removed so that decrypting asks nothing about overwriting, and a file that
    // is there afterwards can only come from Decrypt.
    for (const std::string& f : files)
        std::remove(f.c_str());
    m_boxes.shown.clear();
    // Failures and successes are mixed, so the list also shows that one bad file does not stop
    // those after it. It names them in the order they were chosen.
    m_dialogs.nextOpen.push_back(
        {folder + "other.velf", folder + "good.velf", folder + "note.velf", folder + "foreign.velf"});
    answer(kWipeQuestion, IDYES);

    click("Dec_Butt");

    // At least three: the failures, the warning about unchecked files and the wipe question;
    // wiping may add its own report.
    ASSERT_GE(m_boxes.shown.size(), 3u);
    const ShownMessage& failures = m_boxes.shown[0];
    EXPECT_EQ(failures.text, "These files were not decrypted:\n\n" + folder +
                                 "other.velf: wrong key or damaged file; key 0x02 (comment) of the current keys "
                                 "file opens it\n" + folder + "note.velf: not an encrypted file");
    EXPECT_EQ(failures.style, unsigned(MB_ICONERROR));
    EXPECT_EQ(failures.owner, m_windows->main());
    const ShownMessage& unchecked = m_boxes.shown[1];
    EXPECT_EQ(unchecked.text.rfind("WARNING: VELK cannot tell a wrong key or a change of this file", 0), 0u)
        << unchecked.text;
    EXPECT_NE(unchecked.text.find("\n" + folder + "foreign.velf"), std::string::npos);
    EXPECT_EQ(unchecked.style, unsigned(MB_ICONWARNING));
    // Decrypted, but never offered for wiping.
    EXPECT_EQ(m_boxes.shown[2].text, "Operation completed: WIPE (DELETE) original of successfully (1\\4) "
                                     "encrypted files?\n");
    // Yes to the question removed the one encrypted file that was offered; the other three are
    // still there.
    EXPECT_FALSE(fileExists(folder + "good.velf"));
    EXPECT_EQ(readFile(folder + "good"), "contents of good" + std::string(100, 'x'));
    EXPECT_TRUE(fileExists(folder + "foreign.velf"));
    EXPECT_EQ(readFile(folder + "foreign"), "contents of foreign" + std::string(100, 'x'));
    EXPECT_TRUE(fileExists(folder + "other.velf"));
    EXPECT_TRUE(fileExists(folder + "note.velf"));
    EXPECT_FALSE(fileExists(folder + "other"));
    EXPECT_FALSE(fileExists(folder + "note"));
}

TEST_F(MainWindowTest, WipingOriginalsReportsALockedFileAndCountsTheRest)
{
    useKey(makeKey(2, 1));
    const std::string folder = makeTempFolder("wipeorig");
    const auto files = makeFiles(folder, {"one.doc", "two.doc"});
    m_dialogs.nextOpen.push_back(files);
    // Yes starts the wipe of both originals as soon as the encryption is done.
    answer(kWipeQuestion, IDYES);
    // Another open descriptor keeps the wipe from taking the file for itself.
    const int holder = ::open(files[1].c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);

    click("Enc_Butt");
    ::close(holder);

    // The wipe question, the error for the file held open, and the summary.
    ASSERT_EQ(texts().size(), 3u) << ::testing::PrintToString(texts());
    EXPECT_EQ(texts()[1], "ERROR: File\n" + files[1] + "\n not deleted! Maybe file used by another application.");
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONERROR);
    // The summary counts the one file that was wiped out of the two originals.
    EXPECT_EQ(texts()[2], "Operation completed: 1\\2 files wiped.");
    EXPECT_EQ(m_boxes.shown[2].icon(), MB_ICONINFORMATION);
    EXPECT_FALSE(fileExists(files[0]));
    EXPECT_TRUE(fileExists(files[1]));
}

TEST_F(MainWindowTest, WipeReportsHowManyFilesWereNotWiped)
{
    const std::string folder = makeTempFolder("wipe");
    auto files = makeFiles(folder, {"1", "2", "3"});
    // The missing files stand between the real ones, so a wipe that stopped at the first failure
    // would leave files 2 and 3 behind.
    m_dialogs.nextOpen.push_back({files[0], folder + "gone1", files[1], folder + "gone2", files[2]});
    answer("WARNING: This operation is NOT reversible", IDYES);
    click("WipeButt");
    ASSERT_EQ(texts().size(), 2u);
    // Five files were chosen and two do not exist.
    EXPECT_EQ(texts()[1], "WARNING: 2 files not wiped. Maybe they are currently used by another application.");
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONWARNING);
    for (const auto& f : files)
        EXPECT_FALSE(fileExists(f));

    m_boxes.shown.clear();
    files = makeFiles(folder, {"4"});
    // The reply given above still holds for this second wipe, so the warning is answered Yes
    // again.
    m_dialogs.nextOpen.push_back(files);
    click("WipeButt");
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "SUCCESS. All files wiped.");
    EXPECT_EQ(m_boxes.shown[1].owner, static_cast<QWidget*>(m_windows->main()));
}

// The wipe's lease reads as broken after the first pass, as when another program
// opens the file during the wipe.
class OpenedDuringWipe final : public FileLayer {
public:
    // In place for as long as the object lives; the blocks below end it before the results are
    // read.
    OpenedDuringWipe() { setFileLayer(this); }
    ~OpenedDuringWipe() override { setFileLayer(nullptr); }
    int fcntl(int fd, int command, int argument) override
    {
        // Only the question which lease is held gets a changed answer. Taking the lease goes to
        // the real call, so the wipe begins normally and notices the loss when it looks again.
        if (command == F_GETLEASE)
            return F_RDLCK;
        return FileLayer::fcntl(fd, command, argument);
    }
};

TEST_F(MainWindowTest, AWipeStoppedPartWaySaysTheFileIsPartlyOverwritten)
{
    const std::string folder = makeTempFolder("partwipe");
    const auto files = makeFiles(folder, {"a.doc", "b.doc"});
    // The report has to name the file after this sentence, not just count it.
    const std::string partly = "part of their contents is already overwritten:\n" + files[0];
    {
        OpenedDuringWipe layer;
        m_dialogs.nextOpen.push_back({files[0]});
        answer("WARNING: This operation is NOT reversible", IDYES);
        click("WipeButt");
    }
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_NE(texts()[1].find("WARNING: 1 files not wiped."), std::string::npos);
    EXPECT_NE(texts()[1].find(partly), std::string::npos) << texts()[1];
    // The file is kept, although part of it is already overwritten.
    EXPECT_TRUE(fileExists(files[0]));

    // After Encrypt, the question's per-file error says it; the next Wipe batch's
    // report no longer names the file.
    m_boxes.shown.clear();
    useKey(makeKey(2, 1));
    m_dialogs.nextOpen.push_back({files[1]});
    answer(kWipeQuestion, IDYES);
    {
        OpenedDuringWipe layer;
        click("Enc_Butt");
    }
    // The wipe question, the error for the file, and the closing summary.
    ASSERT_EQ(texts().size(), 3u) << ::testing::PrintToString(texts());
    EXPECT_NE(texts()[1].find("part of its contents is already overwritten."), std::string::npos)
        << texts()[1];
    m_boxes.shown.clear();
    // The whole text is compared, so a partly wiped file remembered from an earlier batch would
    // show up as an extra line.
    m_dialogs.nextOpen.push_back({folder + "absent"});
    answer("WARNING: This operation is NOT reversible", IDYES);
    click("WipeButt");
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "WARNING: 1 files not wiped. Maybe they are currently used by another application.");
}

// Files whose name (not folder) holds "cow" lie on btrfs and every overwrite lands on new
// blocks; the others are the real file system's.
class CopyOnWriteFiles final : public FileLayer {
public:
    // The replacement lasts as long as the object, and the same object serves encryption and
    // wiping.
    CopyOnWriteFiles() { setFileLayer(this); }
    ~CopyOnWriteFiles() override { setFileLayer(nullptr); }

    int open(const std::string& path, int flags, mode_t mode) override
    {
        const int fd = FileLayer::open(path, flags, mode);
        // Files are opened and closed on worker threads, so the set of descriptors is guarded. The
        // real open happens before the lock is taken.
        const std::lock_guard lock(m_mutex);
        // The search starts at the last slash, so a folder such as "cowwipe" does not count. A
        // path without any slash never matches.
        if (fd >= 0 && path.find("cow", path.rfind('/')) != std::string::npos)
            m_cow.insert(fd);
        return fd;
    }
    int close(int fd) override
    {
        {
            const std::lock_guard lock(m_mutex);
            // Forgotten before the real close. Once closed, the number may be given to a file that
            // another thread opens, and erasing it afterwards would drop that file from the set.
            m_cow.erase(fd);
        }
        return FileLayer::close(fd);
    }
    int mapExtents(int fd, std::vector<FileExtent>& extents) override
    {
        const std::lock_guard lock(m_mutex);
        if (!m_cow.count(fd))
            return FileLayer::mapExtents(fd, extents);
        // Each call reports one block of 4096 bytes at a new place: 1 MiB, then 2 MiB, then 3 MiB.
        // Asking before and after an overwrite therefore shows that the data has moved, as it does
        // with copy-on-write.
        extents = {{0, ++m_moves << 20, 4096, FIEMAP_EXTENT_LAST}};
        return 0;
    }
    int fstatfs(int fd, struct statfs* st) override
    {
        const int result = FileLayer::fstatfs(fd, st);
        const std::lock_guard lock(m_mutex);
        // Only the type of the file system is replaced; the other fields and the result are those
        // of the real call.
        if (m_cow.count(fd))
            st->f_type = 0x9123683E;
        return result;
    }

private:
    std::mutex m_mutex;
    std::set<int> m_cow;
    // Counts the calls that report a moved block, and is guarded by the same mutex as the set.
    std::uint64_t m_moves = 0;
};

// This is added to the end of a wipe report, and the paths of the files follow directly after it.
constexpr const char* kOldContentsRemain =
    "\n\nThese files are overwritten and deleted, but their file system keeps the old contents "
    "where overwriting cannot reach them (copy-on-write, a shared copy or a journal): they stay on "
    "the disk until the file system reuses those blocks:\n";

TEST_F(MainWindowTest, WipeNamesFilesWhoseOldContentsStayOnTheDiskAndNeverCallsThemWiped)
{
    const std::string folder = makeTempFolder("cowwipe");
    // In place for the whole test, so both cases see it; the replies queued next hold for both as
    // well.
    CopyOnWriteFiles layer;
    answer("WARNING: This operation is NOT reversible", IDYES);
    struct Case {
        std::vector<std::string> names;
        std::string report;
    };
    // With cow.txt and plain.txt nothing failed, so the one file counted is cow.txt, deleted but
    // not wiped. With a missing file the first sentence counts that failure instead, and cow.txt
    // is named only in the list below it.
    const Case cases[] = {
        {{"cow.txt", "plain.txt"}, "WARNING: 1 files deleted but not wiped."},
        {{"cow.txt", "absent"},
         "WARNING: 1 files not wiped. Maybe they are currently used by another application."},
    };
    for (const Case& c : cases) {
        m_boxes.shown.clear();
        const auto files = makeFiles(folder, {c.names[0]});
        // "absent" is chosen in the dialog but never created.
        if (c.names[1] != "absent")
            makeFiles(folder, {c.names[1]});
        m_dialogs.nextOpen.push_back({files[0], folder + c.names[1]});
        click("WipeButt");
        ASSERT_EQ(texts().size(), 2u);
        EXPECT_EQ(texts()[1], c.report + kOldContentsRemain + files[0]);
        EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONWARNING);
        // cow.txt is deleted in both cases; what the report holds back is the claim that it was
        // wiped.
        EXPECT_FALSE(fileExists(files[0]));
        EXPECT_FALSE(fileExists(folder + c.names[1]));
    }
}

TEST_F(MainWindowTest, TheWipeOfferSaysWhenOriginalsLieWhereOverwritingCannotReach)
{
    useKey(makeKey(2, 1));
    const std::string folder = makeTempFolder("cowoffer");
    const auto files = makeFiles(folder, {"cow.doc", "plain.doc"});
    // Put in place before the files are chosen, because the question has to know about cow.doc
    // before anything is wiped.
    CopyOnWriteFiles layer;
    m_dialogs.nextOpen.push_back(files);
    answer(kWipeQuestion, IDYES);

    click("Enc_Butt");

    ASSERT_EQ(texts().size(), 2u) << ::testing::PrintToString(texts());
    // Both files were encrypted, so the count is 2\2, and cow.doc is the one the added sentence
    // speaks of.
    EXPECT_EQ(texts()[0], "Operation completed: WIPE (DELETE) original of successfully (2\\2) encrypted "
                          "files?\nFor 1 of them the file system keeps old contents where overwriting "
                          "cannot reach them: those stay on the disk until it reuses their blocks.\n");
    // No "not deleted" error: the file is gone, though not wiped.
    EXPECT_EQ(texts()[1], "Operation completed: 1\\2 files wiped." + std::string(kOldContentsRemain) + files[0]);
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONWARNING);
    EXPECT_FALSE(fileExists(files[0]));
    EXPECT_FALSE(fileExists(files[1]));
}

TEST_F(MainWindowTest, WipeAnsweredNoAsksForNoFiles)
{
    // No reply is queued, so the question gets its default, which is No.
    click("WipeButt");
    EXPECT_TRUE(m_dialogs.filters.empty());
}

TEST_F(MainWindowTest, AVisibleProgressWindowOnlyComesToTheFront)
{
    // With a key in use, the missing-key error cannot be what stops Encrypt and Decrypt.
    useKey(makeKey(3, 0));
    progressWindow()->show();
    for (const char* command : {"Enc_Butt", "Dec_Butt", "WipeButt", "Keys_Butt", "Opt_Butt"})
        click(command);
    // No command got as far as a file dialog or a message: a visible progress window alone holds
    // them back, even with no job running.
    EXPECT_TRUE(m_dialogs.filters.empty());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(progressWindow()->isVisible());
}

TEST_F(MainWindowTest, OnlyTheDestructiveQuestionsDefaultToNo)
{
    useKey(makeKey(4, 1));
    const std::string folder = makeTempFolder("defaults");
    const auto files = makeFiles(folder, {"a.txt"});
    writeFile(folder + "a.txt.velf", "older output");
    m_dialogs.nextOpen.push_back(files);
    // Only the overwrite question gets a reply, so that a file is encrypted and the wipe question
    // comes up. The others are left to their defaults.
    answer(kOverwrite, IDYES);
    click("Enc_Butt");
    // While the progress window is visible, the next commands would only bring it to the front.
    progressWindow()->hide();
    click("WipeButt");
    click("ViewFile_Butt");
    m_windows->main()->close();

    // In the order the steps above bring the questions up. Viewing destroys nothing, so it is the
    // one that does not default to No.
    const std::pair<const char*, bool> expected[] = {
        {kOverwrite, true},
        {kWipeQuestion, true},
        {"WARNING: This operation is NOT reversible", true},
        {"WARNING: Viewing a file", false},
        {"Are you sure you want to exit?", true},
    };
    ASSERT_EQ(m_boxes.shown.size(), std::size(expected)) << ::testing::PrintToString(texts());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ShownMessage& box = m_boxes.shown[i];
        // Finding the text at position 0 means that the message begins with it.
        EXPECT_EQ(box.text.rfind(expected[i].first, 0), 0u) << box.text;
        EXPECT_EQ(box.defaultsToNo(), expected[i].second) << box.text;
        EXPECT_EQ(box.icon(), MB_ICONQUESTION) << box.text;
        EXPECT_TRUE(box.style & MB_YESNO) << box.text;
    }
}

TEST_F(MainWindowTest, KeyboardAloneDrivesTheWindow)
{
    TForm1* main = m_windows->main();
    EXPECT_EQ(mnemonicProblems(*main), std::vector<std::string>{});
    EXPECT_EQ(tabOrderProblems(*main), std::vector<std::string>{});
    std::vector<std::string> chain;
    for (const QWidget* w : tabChain(*main))
        chain.push_back(w->objectName().toStdString());
    EXPECT_EQ(chain, (std::vector<std::string>{"Enc_Butt", "Dec_Butt", "ViewFile_Butt", "WipeButt",
                                               "Keys_Butt", "Opt_Butt", "Help_Butt", "Exit_Butt"}));

    main->activateWindow();
    // Shortcuts and mnemonics go to the active window, so the key presses have to wait until this
    // one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_W, Qt::AltModifier);
    // A mnemonic presses its button as a click does, which lets the button show
    // itself down for a moment first.
    for (int i = 0; i < 250 && m_boxes.shown.empty(); ++i)
        QTest::qWait(20);
    QTest::keyClick(main, Qt::Key_X, Qt::ControlModifier);
    // Neither question has a reply queued, so both are declined: nothing is wiped and the window
    // stays open.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "WARNING: This operation is NOT reversible and it will destroy ALL "
                           "data in selected files. Continue?",
                           "Are you sure you want to exit?"}));
}

TEST_F(MainWindowTest, AMinimisedProgressWindowIsRestoredByTheGuardAndByExit)
{
    useKey(makeKey(3, 0));
    // Exit is not one of the buttons pressed here; it goes through close() on the main window and
    // must be held back in the same way.
    for (const char* command : {"Enc_Butt", "WipeButt", "Keys_Butt", "Exit"}) {
        SCOPED_TRACE(command);
        progressWindow()->showMinimized();
        ASSERT_TRUE(progressWindow()->isMinimized());
        {
            // The flag is set only inside this block, as if a job were running while the command
            // is given.
            const ScopedValue busy(m_session.progress.ProgressBusy, true);
            if (std::string(command) == "Exit")
                m_windows->main()->close();
            else
                click(command);
        }
        EXPECT_FALSE(progressWindow()->isMinimized());
        EXPECT_TRUE(progressWindow()->isVisible());
    }
    EXPECT_TRUE(m_boxes.shown.empty());
    // The main window refused to close, and did so without the exit question.
    EXPECT_TRUE(m_windows->main()->isVisible());
}

TEST_F(MainWindowTest, ARunningOperationWithAHiddenWindowAlsoBlocksCommands)
{
    useKey(makeKey(3, 0));
    {
        const ScopedValue busy(m_session.progress.ProgressBusy, true); // e.g. a wipe whose window was hidden with OK
        click("Enc_Butt");
        click("WipeButt");
    }
    // The flag alone is enough to block commands; the progress window was not visible beforehand.
    EXPECT_TRUE(m_dialogs.filters.empty());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(progressWindow()->isVisible()) << "the running operation's window comes back";
    progressWindow()->hide();
}

TEST_F(MainWindowTest, CommandsNeedingAKeyRefuseWithoutOne)
{
    // View asks its question before it looks for a key, so it needs a Yes to reach the error.
    answer("WARNING: Viewing a file", IDYES);
    for (const char* command : {"Enc_Butt", "Dec_Butt", "ViewFile_Butt"}) {
        m_boxes.shown.clear();
        click(command);
        ASSERT_FALSE(m_boxes.shown.empty()) << command;
        // The last box is taken because View shows its warning first, while the other two show
        // only the error.
        const ShownMessage& error = m_boxes.shown.back();
        EXPECT_EQ(error.text, "Error, no key selected.\nSelect one or create it from the KEY MANAGEMENT menu.");
        EXPECT_EQ(error.owner, m_windows->main()->encryptButton());
    }
    EXPECT_TRUE(m_dialogs.filters.empty());
}

TEST_F(MainWindowTest, KeyInformationShowsTheChosenKey)
{
    // The id is written with at least two hexadecimal digits, so 1 becomes 0x01. Algorithm 1 is
    // 3DES and 0 is DES.
    EXPECT_EQ(TForm1::keyInformationText(true, 0x1a, 1).toStdString(), "Key ID:   0x1a \nAlgorithm:  3DES");
    EXPECT_EQ(TForm1::keyInformationText(true, 1, 0).toStdString(), "Key ID:   0x01 \nAlgorithm:  DES");
    auto* info = m_windows->main()->findChild<QLabel*>("Info_Label");
    ASSERT_NE(info, nullptr);
    // No key was chosen in this test, so the label still has the text it starts with.
    EXPECT_EQ(info->text().toStdString(), "Key ID:  None selected.\nAlgorithm: None selected.");
    EXPECT_EQ(m_windows->main()->windowTitle().toStdString(), "VELK ver. 1.0");
}

// The file-manager entries and velk-cli read the stored settings: a key chosen in the
// running program reaches them at once, not only at exit. Cancel stores nothing.
TEST_F(MainWindowTest, ChoosingAKeyStoresTheSettingsAtOnce)
{
    const std::string keys = makeTempFolder("keys") + "keys.velk";
    writeFile(keys, keysFileBytes({makeKey(0x21, 0), makeKey(0x22, 1)}));
    setFieldText(m_session.Config.DefaultKeysPath, sizeof m_session.Config.DefaultKeysPath, keys);
    ModalDriver driver;
    // Cancel comes first, while the stored settings still hold the defaults; after a real choice
    // it could no longer be seen that Cancel stores nothing.
    for (const bool choose : {false, true}) {
        // The steps are set up before the click, because the keys window is modal and the click
        // returns only when it has closed.
        driver.when<TKManag_Form>([choose](TKManag_Form& window) {
            auto* list = window.findChild<QTreeWidget*>("KeyList");
            // Item 1 is the second key in the file, 0x22.
            list->setCurrentItem(list->topLevelItem(1));
            window.findChild<QPushButton*>(choose ? "Ok_Butt" : "Cancel_Butt")->click();
        });
        click("Keys_Butt");
        ASSERT_TRUE(driver.done());
        // Reading the file raised the key counter, chosen or not; the chosen key is
        // the one in use.
        EXPECT_EQ(m_session.Config.KeyIdCounter, 0x22u);
        EXPECT_EQ(m_session.CurrentKeyValid, choose);
        EXPECT_EQ(m_session.CurrentKey.KeyId, choose ? 0x22u : 0u);
        // Read into a record of its own, so the checks see what was stored and not what the
        // session holds in memory.
        SettingsState stored;
        LoadConfig(stored);
        EXPECT_EQ(stored.Config.CurrentKeyId, choose ? 0x22u : 0u) << choose;
        EXPECT_EQ(fieldText(stored.Config.CurrentKeysPath, sizeof stored.Config.CurrentKeysPath),
                  choose ? keys : fieldText(defaultConfigRecord().CurrentKeysPath, 256));
    }
    EXPECT_TRUE(m_boxes.shown.empty());
}

// Closing the program while the keys window holds unsaved changes asks as the keys
// window's own Cancel does, and Enter (No) keeps both windows open.
TEST_F(MainWindowTest, ExitWithUnsavedKeysAsksAndKeepsThem)
{
    const std::string keys = makeTempFolder("keys") + "keys.velk";
    writeFile(keys, keysFileBytes({makeKey(0x21, 0), makeKey(0x22, 1)}));
    // The keys window opens this file by itself, so the list is filled when the steps below run.
    setFieldText(m_session.Config.DefaultKeysPath, sizeof m_session.Config.DefaultKeysPath, keys);
    constexpr const char* kDiscard = "Changes have been made to current keyfile since reading.";
    answer("WARNING: This operation cannot be undone!", IDYES);
    ModalDriver driver;
    // Noted inside the keys window's own loop, because both windows are closed by the time the
    // click returns.
    bool stillOpen = false;
    driver.when<TKManag_Form>([&](TKManag_Form& window) {
        auto* list = window.findChild<QTreeWidget*>("KeyList");
        list->setCurrentItem(list->topLevelItem(0));
        // Removing a key asks for confirmation, answered Yes above, and leaves the list with
        // changes that are not saved.
        window.findChild<QPushButton*>("Rem_Butt")->click();
        m_windows->main()->close(); // the question is answered No
        stillOpen = window.isVisible() && m_windows->main()->isVisible();
        // Queued only now, so the first attempt to close met the default and the second one gets
        // through both questions.
        answer(kDiscard, IDYES);
        answer("Are you sure you want to exit?", IDYES);
        m_windows->main()->close();
    });
    click("Keys_Butt");
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(stillOpen);
    const std::vector<std::string> shown = texts();
    // The warning about removing the key, the question about changes twice, and the exit question,
    // which is reached only once the changes are given up.
    ASSERT_EQ(shown.size(), 4u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[1].rfind(kDiscard, 0), 0u);
    EXPECT_TRUE(m_boxes.shown[1].defaultsToNo());
    EXPECT_EQ(shown[2].rfind(kDiscard, 0), 0u);
    EXPECT_EQ(shown[3], "Are you sure you want to exit?");
    EXPECT_FALSE(m_windows->main()->isVisible());
    EXPECT_FALSE(m_windows->keys()->isVisible());
}

TEST_F(MainWindowTest, ExitAsksThenSavesTheSettingsAndWipesTheKey)
{
    useKey(makeKey(0x1a, 1));
    m_session.Config.FilesEncrypted = 12;
    m_windows->main()->close();
    // No reply was queued, so the question took its default.
    EXPECT_TRUE(m_windows->main()->isVisible()) << "No keeps VELK running";
    ASSERT_EQ(texts(), std::vector<std::string>{"Are you sure you want to exit?"});
    EXPECT_EQ(m_boxes.shown[0].owner, static_cast<QWidget*>(m_windows->main()));

    answer("Are you sure you want to exit?", IDYES);
    m_windows->main()->close();
    EXPECT_FALSE(m_windows->main()->isVisible());
    EXPECT_EQ(m_session.CurrentKey.KeyId, 0u);
    const KeyRecord zero{};
    // The record is compared byte by byte, so key material left in any field would be found, not
    // just a remaining id.
    EXPECT_EQ(std::memcmp(&m_session.CurrentKey, &zero, sizeof zero), 0);

    SettingsState stored;
    LoadConfig(stored);
    // The stored settings keep the id of the key in use, although the key in memory has been
    // cleared.
    EXPECT_EQ(stored.Config.CurrentKeyId, 0x1au);
    EXPECT_EQ(stored.Config.FilesEncrypted, 12u);
}

// A start that could not read the settings database (another program held it)
// runs on the defaults; its confirmed exit must not write them over the stored
// settings.
TEST_F(MainWindowTest, ExitAfterAnUnreadableStartKeepsTheStoredSettings)
{
    ConfigRecord stored = defaultConfigRecord();
    stored.KeyIdCounter = 42;
    stored.FilesEncrypted = 9;
    WriteConfigRecord(stored);
    {
        // The database is held only while the settings are loaded. It is free again at exit, so a
        // save would succeed if one were tried, and the checks below would notice it.
        DatabaseHolder other;
        LoadConfigShowingProblems(m_session, nullptr);
    }
    // The start reported the problem in one box.
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // Differs from the stored 9, so a save at exit would be visible in the value read back.
    m_session.Config.FilesEncrypted = 1;

    answer("Are you sure you want to exit?", IDYES);
    m_windows->main()->close();
    EXPECT_FALSE(m_windows->main()->isVisible());
    EXPECT_EQ(m_boxes.shown.size(), 2u) << "only the question; no save was tried";
    SettingsState after;
    LoadConfig(after);
    EXPECT_EQ(after.Config.KeyIdCounter, 42u);
    EXPECT_EQ(after.Config.FilesEncrypted, 9u);
}

TEST_F(MainWindowTest, ExitDuringAnOperationRaisesTheProgressWindowInstead)
{
    // The window is visible and the flag below marks a running job, which is what closing has to
    // give way to.
    progressWindow()->show();
    {
        const ScopedValue busy(m_session.progress.ProgressBusy, true);
        m_windows->main()->close();
    }
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(m_windows->main()->isVisible());
}

TEST_F(MainWindowTest, FixedSizeWindowWithItsMenuAndShortcuts)
{
    TForm1* main = m_windows->main();
    EXPECT_FALSE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(main->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(main->minimumSize(), main->maximumSize());
    // Lower limits instead of exact sizes, because a larger font needs a larger window.
    EXPECT_GE(main->centralWidget()->width(), 582);
    EXPECT_GE(main->centralWidget()->height(), 211);

    // An empty text stands for a separator. The rows are compared by position, so the order of the
    // menu is part of the check.
    const std::pair<const char*, const char*> fileMenu[] = {
        {"&Encrypt", "Ctrl+E"}, {"&Decrypt", "Ctrl+D"},    {"&Wipe", "Ctrl+W"}, {"&View", "Ctrl+V"},
        {"", ""},               {"Choose &Key", "Ctrl+K"}, {"", ""},           {"E&xit", "Ctrl+X"}};
    const QList<QAction*> bar = main->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Options");
    EXPECT_EQ(bar[1]->menu(), nullptr) << "Options is the menu-bar item itself";
    EXPECT_EQ(bar[2]->text(), "&Help");
    const QList<QAction*> items = bar[0]->menu()->actions();
    ASSERT_EQ(items.size(), 8);
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text().toStdString(), fileMenu[i].first);
        EXPECT_EQ(items[i]->shortcut().toString().toStdString(), fileMenu[i].second);
        EXPECT_EQ(items[i]->isSeparator(), *fileMenu[i].first == '\0');
    }
    const QList<QAction*> help = bar[2]->menu()->actions();
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(help[0]->text(), "&On Line Help");
    EXPECT_EQ(help[1]->text(), "&About");

    // Item 2 is Wipe. Its question shows that the menu entry is connected to the command, and the
    // default No ends it there.
    items[2]->trigger();
    EXPECT_EQ(texts(), std::vector<std::string>{"WARNING: This operation is NOT reversible and it will "
                                                "destroy ALL data in selected files. Continue?"});
}
