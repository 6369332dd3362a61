#include "MainWindowFixture.h"
#include "cipher/file/CheckValue.h"

#include "batch/ViewCopy.h"
#include "batch/OneFileProcedures.h"
#include "platform/paths/Paths.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

using namespace velk;
using namespace velk::test;

namespace {

constexpr const char* kViewWarning = "WARNING: Viewing a file";
constexpr const char* kOpenElsewhere = "The file is open in another program.";

// Two fake default applications in the throwaway home: plain text opens in a viewer
// that stays for three seconds, CSV in one that hands the file on and ends at once.
// Each notes whether the copy existed while it ran.
std::string installFakeViewers()
{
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
        const char* pause;
    } viewers[] = {{"velk-test-slow", "text/plain", "sleep 3"}, {"velk-test-fast", "text/csv", ":"}};
    std::string defaults = "[Default Applications]\n";
    for (const Viewer& v : viewers) {
        const std::string script = home + "/" + v.name + ".sh";
        writeFile(script, std::string("#!/bin/sh\nif [ -f \"$1\" ]; then echo \"") + v.name
                              + " saw $1\" >> " + log + "; fi\n" + v.pause + "\n");
        chmod(script.c_str(), 0755);
        writeFile(apps + v.name + ".desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=") + v.name + "\nExec=" + script
                      + " %f\nMimeType=" + v.mime + ";\n");
        defaults += std::string(v.mime) + "=" + v.name + ".desktop\n";
    }
    // GLib settles on its config folder at its first use, which may be in this test
    // or an earlier one with another config folder.
    writeFile(home + "/config/mimeapps.list", defaults);
    writeFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list", defaults);
    return log;
}

} // namespace

TEST_F(MainWindowTest, ViewShowsTheCopyWhileTheViewerRunsAndWipesItAfter)
{
    const std::string log = installFakeViewers();
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("view");
    writeFile(folder + "notes.txt", "secret notes\n");
    writeFile(folder + "table.csv", "a,b\n1,2\n");
    const FileJob twoFiles = sharedFileJob(2);
    ASSERT_EQ(encryptFile(folder + "notes.txt", currentFileKey(), twoFiles).result, 0);
    ASSERT_EQ(encryptFile(folder + "table.csv", currentFileKey(), twoFiles).result, 0);
    const std::string copy = ViewTempPath(folder + "notes.txt.velf");
    EXPECT_EQ(copy, privateTempFolder() + "$$notes.txt");
    writeFile(copy, "stale copy of an earlier run");

    answer(kViewWarning, IDYES);
    bool copyThereWhileAsked = false;
    const std::string csvCopy = ViewTempPath(folder + "table.csv.velf");
    auto scripted = m_boxes.onShow;
    m_boxes.onShow = [&](const ShownMessage& m) {
        if (m.text.rfind(kOpenElsewhere, 0) == 0)
            copyThereWhileAsked = fileExists(csvCopy);
        return scripted(m);
    };
    m_dialogs.nextOpen.push_back({folder + "notes.txt.velf", folder + "table.csv.velf"});
    click("ViewFile_Butt");

    EXPECT_EQ(m_dialogs.filters, std::vector<std::string>{"VELK Encoded File (*.velf)|*.velf"});
    const std::string seen = readFile(log);
    EXPECT_NE(seen.find("velk-test-slow saw " + copy), std::string::npos) << seen;
    EXPECT_NE(seen.find("velk-test-fast saw " + csvCopy), std::string::npos) << seen;
    EXPECT_FALSE(fileExists(copy));
    EXPECT_FALSE(fileExists(csvCopy));
    // Only the viewer that ended at once leads to the extra message.
    ASSERT_EQ(texts().size(), 2u) << ::testing::PrintToString(texts());
    EXPECT_EQ(texts()[1], "The file is open in another program.\nClose this message when you have "
                          "finished viewing it; the decrypted copy will then be wiped.");
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONINFORMATION);
    EXPECT_TRUE(copyThereWhileAsked);
    EXPECT_TRUE(fileExists(folder + "notes.txt.velf")) << "View never touches the encrypted file";
}

TEST_F(MainWindowTest, ViewOfAFileWithoutCheckValueSaysSoBeforeTheViewerOpens)
{
    const std::string log = installFakeViewers();
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("viewforeign");
    writeFile(folder + "foreign.csv", "a,b\n3,4\n");
    setWrittenCheckVersion(0); // as another program writes it
    ASSERT_EQ(encryptFile(folder + "foreign.csv", currentFileKey(), sharedFileJob(2)).result, 0);
    setWrittenCheckVersion(velf::kCheckVersion);
    const std::string copy = ViewTempPath(folder + "foreign.csv.velf");

    answer(kViewWarning, IDYES);
    bool viewerRanBeforeWarning = true;
    auto scripted = m_boxes.onShow;
    m_boxes.onShow = [&](const ShownMessage& m) {
        if (m.text.rfind("WARNING: VELK cannot tell", 0) == 0)
            viewerRanBeforeWarning = fileExists(log) && readFile(log).find(copy) != std::string::npos;
        return scripted(m);
    };
    m_dialogs.nextOpen.push_back({folder + "foreign.csv.velf"});
    click("ViewFile_Butt");

    ASSERT_GE(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "WARNING: VELK cannot tell a wrong key or a change of this file: it carries no check "
                          "value (written by another program or an older VELK). The viewer shows whatever the "
                          "key makes of it:\n" + folder + "foreign.csv.velf");
    EXPECT_EQ(m_boxes.shown[1].icon(), MB_ICONWARNING);
    EXPECT_FALSE(viewerRanBeforeWarning);
    EXPECT_NE(readFile(log).find("velk-test-fast saw " + copy), std::string::npos);
    EXPECT_FALSE(fileExists(copy));
}

// Counts the paint events of one widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(MainWindowTest, WhileTheViewerRunsTheWindowsWorkButNoOtherCommandStarts)
{
    installFakeViewers();
    useKey(makeKey(0x1a, 1));
    const std::string folder = makeTempFolder("viewalive");
    writeFile(folder + "notes.txt", "secret notes\n");
    ASSERT_EQ(EncryptOneFile(folder + "notes.txt"), 0);
    progressWindow()->hide();
    const std::string copy = ViewTempPath(folder + "notes.txt.velf");
    answer(kViewWarning, IDYES);
    answer("Are you sure you want to exit?", IDYES);
    m_dialogs.nextOpen.push_back({folder + "notes.txt.velf"});

    QWidget* main = m_windows->main();
    PaintCounter counter(main);
    bool looked = false;
    bool copyShown = false;
    int paintsBefore = 0;
    std::size_t dialogsBefore = 0;
    // The viewer runs for three seconds: these timers fire only if the window
    // thread is in its event loop meanwhile, not in a blocking wait.
    QTimer::singleShot(300, [&] {
        copyShown = fileExists(copy) && isWaitingForViewer();
        paintsBefore = counter.paints;
        main->update();
        dialogsBefore = m_dialogs.filters.size();
        click("Enc_Butt");
        main->close();
    });
    QTimer::singleShot(800, [&] {
        looked = true;
        EXPECT_GT(counter.paints, paintsBefore) << "the main window repaints";
        EXPECT_EQ(m_dialogs.filters.size(), dialogsBefore) << "Encrypt did not start";
        EXPECT_TRUE(progressWindow()->isVisible()) << "the guard raised the progress window";
        EXPECT_TRUE(main->isVisible()) << "Exit waits for the viewer";
        EXPECT_TRUE(fileExists(copy));
    });
    click("ViewFile_Butt");

    EXPECT_TRUE(looked);
    EXPECT_TRUE(copyShown);
    EXPECT_FALSE(isWaitingForViewer());
    EXPECT_FALSE(fileExists(copy));
    const std::vector<std::string> shown = texts();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Are you sure you want to exit?"), 0)
        << "Exit asked nothing while the viewer ran";
}
