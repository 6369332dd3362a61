/*
 * Drives the View command through the real main window, with small shell scripts registered as the
 * default applications for two file types. Each test encrypts its files, empties the scripts' log,
 * prepares the answers to the boxes and then clicks View. The click returns only when the viewing
 * is over. What holds during a viewing is therefore caught from within, by a hook on the message
 * boxes or by timers, and what holds afterwards is read from the log, the recorded boxes and the
 * file system.
 */
#include "MainWindowFixture.h"
#include "cipher/file/CheckValue.h"

#include "batch/ViewCopy.h"
#include "tests/batch/CommandCalls.h"
#include "platform/files/ViewCopyFolder.h"
#include "platform/paths/Paths.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>

using namespace velk;
using namespace velk::test;

namespace {

// These are beginnings of messages, not whole texts. The tests compare with rfind(text, 0) == 0,
// which holds only if the message starts with the text.
constexpr const char* kViewWarning = "WARNING: Viewing a file";
constexpr const char* kOpenElsewhere = "The file is open in another program.";

// Two fake default applications in the throwaway home: plain text opens in a viewer
// that stays for three seconds, CSV in one that hands the file on and ends at once.
// Each notes whether the copy existed while it ran.
std::string installFakeViewers()
{
    // The viewers are installed once per test process, and later calls return the same path. The
    // log thus keeps lines from earlier tests until a test empties it.
    static std::string log;
    if (!log.empty())
        return log;
    const std::string home = testHome();
    log = home + "/viewers.log";
    const std::string apps = home + "/data/applications/";
    std::filesystem::create_directories(apps);
    struct Viewer {
        const char* name;
        const char* mime;
        // The shell command that ends the script: sleep keeps the viewer alive, while a colon does
        // nothing and lets it end at once.
        const char* pause;
    } viewers[] = {{"velk-test-slow", "text/plain", "sleep 3"}, {"velk-test-fast", "text/csv", ":"}};
    std::string defaults = "[Default Applications]\n";
    for (const Viewer& v : viewers) {
        const std::string script = home + "/" + v.name + ".sh";
        // The script notes the path before it pauses, and only if the file exists. For the CSV
        // viewer a line reads velk-test-fast saw, followed by the path; a copy wiped too early
        // leaves no line, and the count of seen copies falls short.
        writeFile(script, std::string("#!/bin/sh\nif [ -f \"$1\" ]; then echo \"") + v.name
                              + " saw $1\" >> " + log + "; fi\n" + v.pause + "\n");
        // The desktop entry runs the script directly, so it needs the execute permission.
        chmod(script.c_str(), 0755);
        // In the Exec line %f stands for one file path, which the script receives as its first
        // argument.
        writeFile(apps + v.name + ".desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=") + v.name + "\nExec=" + script
                      + " %f\nMimeType=" + v.mime + ";\n");
        // Adds a line such as text/plain=velk-test-slow.desktop, which makes that entry the
        // default for its type.
        defaults += std::string(v.mime) + "=" + v.name + ".desktop\n";
    }
    // GLib settles on its config folder at its first use, which may be in this test
    // or an earlier one with another config folder.
    writeFile(home + "/config/mimeapps.list", defaults);
    // XDG_CONFIG_HOME must be set by now, since a string cannot be made from a null pointer.
    writeFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list", defaults);
    return log;
}

// Every view copy there is now: the files in the view folders of the private folder.
std::vector<std::string> viewCopiesNow()
{
    std::vector<std::string> copies;
    std::error_code ignored;
    // With an error code the iterator does not throw: a folder that is missing or vanishes during
    // the walk contributes no entries.
    for (const auto& folder : std::filesystem::directory_iterator(privateTempFolder(), ignored))
        if (folder.path().filename().string().starts_with(kViewFolderPrefix))
            for (const auto& copy : std::filesystem::directory_iterator(folder.path(), ignored))
                copies.push_back(copy.path().string());
    return copies;
}

// What the viewers' log says each one saw, in order.
std::vector<std::string> seenCopies(const std::string& log)
{
    std::vector<std::string> seen;
    std::istringstream lines(readFile(log));
    // The separator is five characters long, so the path starts five after the place where it was
    // found. In a line from velk-test-fast it is found at 14 and the path runs from 19 to the end.
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(" saw "); at != std::string::npos)
            seen.push_back(line.substr(at + 5));
    return seen;
}

} // namespace

// One View of two files covers both kinds of viewer: one that stays until the user is done and one
// that ends at once although the file may still be open.
TEST_F(MainWindowTest, ViewShowsTheCopyWhileTheViewerRunsAndWipesItAfter)
{
    const std::string log = installFakeViewers();
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("view");
    writeFile(folder + "notes.txt", "secret notes\n");
    writeFile(folder + "table.csv", "a,b\n1,2\n");
    ASSERT_EQ(encryptQuietly(m_session, folder + "notes.txt"), 0);
    ASSERT_EQ(encryptQuietly(m_session, folder + "table.csv"), 0);
    // Emptied so that the lines counted below come from this viewing alone.
    writeFile(log, "");

    answer(kViewWarning, IDYES);
    std::vector<std::string> copiesWhileAsked;
    // A copy of the fixture's hook is kept, so the replacement can look first and then pass the
    // message on for its scripted answer.
    auto scripted = m_boxes.onShow;
    m_boxes.onShow = [&](const ShownMessage& m) {
        // At this moment the quick viewer has ended and its box is waiting, so the copy it was
        // given must still exist.
        if (m.text.rfind(kOpenElsewhere, 0) == 0)
            copiesWhileAsked = viewCopiesNow();
        return scripted(m);
    };
    // One entry answers one dialog, here with two files chosen together.
    m_dialogs.nextOpen.push_back({folder + "notes.txt.velf", folder + "table.csv.velf"});
    click("ViewFile_Butt");

    EXPECT_EQ(m_dialogs.filters, std::vector<std::string>{"VELK Encoded File (*.velf)|*.velf"});
    const std::vector<std::string> seen = seenCopies(log);
    // Stops the test if a viewer left no line, because both elements are read next.
    ASSERT_EQ(seen.size(), 2u) << readFile(log);
    // Each copy has the file's own name, alone in a private folder of its own.
    const std::filesystem::path copy = seen[0];
    const std::filesystem::path csvCopy = seen[1];
    EXPECT_EQ(copy.filename(), "notes.txt");
    EXPECT_EQ(csvCopy.filename(), "table.csv");
    EXPECT_NE(copy.parent_path(), csvCopy.parent_path());
    EXPECT_EQ(copy.string().rfind(privateTempFolder() + kViewFolderPrefix, 0), 0u) << copy;
    // Only the CSV copy is left when the box appears: the files are viewed one after the other,
    // and the text copy was wiped as soon as its viewer ended.
    EXPECT_EQ(copiesWhileAsked, std::vector<std::string>{csvCopy.string()});
    EXPECT_FALSE(std::filesystem::exists(copy.parent_path())) << "the copy and its folder are gone";
    EXPECT_FALSE(std::filesystem::exists(csvCopy.parent_path()));
    // Only the viewer that ended at once leads to the extra message.
    ASSERT_EQ(texts().size(), 2u) << ::testing::PrintToString(texts());
    // The warning before viewing is the first text, so this message is the second.
    EXPECT_EQ(texts()[1], "The file is open in another program.\nClose this message when you have "
                          "finished viewing it; the decrypted copy will then be wiped.");
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONINFORMATION);
    EXPECT_TRUE(fileExists(folder + "notes.txt.velf")) << "View never touches the encrypted file";
}

TEST_F(MainWindowTest, ViewOfAFileWithoutCheckValueSaysSoBeforeTheViewerOpens)
{
    const std::string log = installFakeViewers();
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("viewforeign");
    writeFile(folder + "foreign.csv", "a,b\n3,4\n");
    setWrittenCheckVersion(0); // as another program writes it
    ASSERT_EQ(encryptQuietly(m_session, folder + "foreign.csv"), 0);
    // Set back before the viewing, since the setting is not tied to this one file and would also
    // apply to whatever is encrypted later.
    setWrittenCheckVersion(velf::kCheckVersion);
    writeFile(log, "");

    answer(kViewWarning, IDYES);
    // Starts as true, so the test also fails if the warning never appears and the hook never gets
    // to look.
    bool viewerRanBeforeWarning = true;
    auto scripted = m_boxes.onShow;
    m_boxes.onShow = [&](const ShownMessage& m) {
        if (m.text.rfind("WARNING: VELK cannot tell", 0) == 0)
            viewerRanBeforeWarning = !seenCopies(log).empty();
        return scripted(m);
    };
    m_dialogs.nextOpen.push_back({folder + "foreign.csv.velf"});
    click("ViewFile_Butt");

    // At least two, not exactly two: the CSV viewer ends at once, which brings up a further
    // message after this warning.
    ASSERT_GE(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "WARNING: VELK cannot tell a wrong key or a change of this file: it carries no check "
                          "value (written by another program or an older VELK). The viewer shows whatever the "
                          "key makes of it:\n" + folder + "foreign.csv.velf");
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONWARNING);
    EXPECT_FALSE(viewerRanBeforeWarning);
    const std::vector<std::string> seen = seenCopies(log);
    ASSERT_EQ(seen.size(), 1u) << readFile(log);
    EXPECT_EQ(std::filesystem::path(seen[0]).filename(), "foreign.csv");
    EXPECT_FALSE(fileExists(seen[0]));
}

// Counts the paint events of one widget.
class PaintCounter final : public QObject {
public:
    // Installing the filter does not hand over ownership. The counter lives as long as its scope,
    // and Qt drops the filter when the counter is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget; true would swallow it and the window would not
        // be painted.
        return false;
    }
};

// The click on View at the end stays in the event loop for about three seconds. Within it one
// timer tries each command and Exit at 300 ms, and a second judges the results at 800 ms.
TEST_F(MainWindowTest, WhileTheViewerRunsTheWindowsWorkButEveryCommandSaysWhyItWaits)
{
    installFakeViewers();
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("viewalive");
    writeFile(folder + "notes.txt", "secret notes\n");
    ASSERT_EQ(encryptAsCommand(m_session, folder + "notes.txt"), 0);
    // The encryption leaves its progress window open. It is hidden so that seeing it later can
    // only mean that a refused command raised it.
    progressWindow()->hide();
    answer(kViewWarning, IDYES);
    // Answers for questions that should not come up. If Exit or wiping did go ahead, it would be
    // answered and then show in the checks, rather than leave the test without an answer.
    answer("Are you sure you want to exit?", IDYES);
    answer("WARNING: This operation is NOT reversible", IDYES);
    m_dialogs.nextOpen.push_back({folder + "notes.txt.velf"});
    const std::string refusal = "The file\n" + folder + "notes.txt.velf\nis open in a viewer. Close that "
                                "viewer first: VELK then wipes its decrypted copy, and starts nothing "
                                "else until then.";

    QWidget* main = m_windows->main();
    PaintCounter counter(main);
    // Set by the second timer. Without it, checks in a timer that never fired would pass
    // unnoticed.
    bool looked = false;
    bool copyShown = false;
    int paintsBefore = 0;
    std::size_t shownBefore = 0;
    const char* const commands[] = {"Enc_Butt", "Dec_Butt", "WipeButt", "ViewFile_Butt", "Keys_Butt",
                                    "Opt_Butt"};
    // The viewer runs for three seconds: these timers fire only if the window
    // thread is in its event loop meanwhile, not in a blocking wait.
    QTimer::singleShot(300, [&] {
        copyShown = viewCopiesNow().size() == 1 && isWaitingForViewer();
        paintsBefore = counter.paints;
        // This only requests a repaint. The paint event comes on a later turn of the event loop,
        // so the count is compared in the second timer.
        main->update();
        shownBefore = m_boxes.shown.size();
        for (const char* command : commands)
            click(command);
        main->close();
    });
    QTimer::singleShot(800, [&] {
        looked = true;
        EXPECT_GT(counter.paints, paintsBefore) << "the main window repaints";
        EXPECT_EQ(m_dialogs.filters.size(), 1u) << "only View's own dialog";
        // Each command and Exit said why, before any question of their own.
        ASSERT_EQ(m_boxes.shown.size(), shownBefore + std::size(commands) + 1);
        for (std::size_t i = shownBefore; i < m_boxes.shown.size(); ++i) {
            EXPECT_EQ(m_boxes.shown[i].text, refusal);
            EXPECT_EQ(m_boxes.shown[i].owner, main);
            EXPECT_EQ(m_boxes.shown[i].icon(), MB_ICONWARNING);
        }
        EXPECT_FALSE(progressWindow()->isVisible()) << "no finished decryption raised instead";
        EXPECT_TRUE(main->isVisible()) << "Exit waits for the viewer";
        EXPECT_EQ(viewCopiesNow().size(), 1u);
    });
    // Returns after the viewer has ended and its copy is wiped, so the checks below describe the
    // state after the viewing.
    click("ViewFile_Butt");

    EXPECT_TRUE(looked);
    EXPECT_TRUE(copyShown);
    EXPECT_FALSE(isWaitingForViewer());
    EXPECT_TRUE(viewCopiesNow().empty());
    EXPECT_EQ(fileBeingViewed(), "");
    const std::vector<std::string> shown = texts();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Are you sure you want to exit?"), 0)
        << "Exit asked nothing while the viewer ran";
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& t) { return t.rfind(kViewWarning, 0) == 0; }),
              1)
        << "View asked its warning only once";
}
