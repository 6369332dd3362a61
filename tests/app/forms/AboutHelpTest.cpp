// The about box's texts and links, and where OpenHelpPage finds pages and what it
// does with the launch result.
#include "platform/launch/HelpPage.h"
#include "app/about.h"
#include "platform/ui/ApplicationIcon.h"
#include "platform/ui/HelpBrowser.h"
#include "tests/keys/forms/ModalDriver.h"
#include "tests/platform/launch/ScriptedLauncher.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TestServices.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velk::test {
namespace {

// Compared word for word with the text of each message box, so a change of wording in the program
// has to be repeated here.
const std::string kHelpError =
    "ERROR: Cannot find help file or no html viewer defined. Try installing Web Browser.";

TEST(AppAboutBoxTest, ProgramIconIsVelksPadlockDrawnAtItsOwnSize)
{
    // As the program does once at start-up.
    QApplication::setWindowIcon(applicationIcon());
    TAboutBox box(*testServices().launcher);
    const QPixmap shown = box.findChild<QLabel*>("ProgramIcon")->pixmap();
    // The icon is global to the application. It is taken back before the first ASSERT, because a
    // fatal failure leaves the function at once and later tests would inherit the icon. The pixmap
    // is already held by value.
    QApplication::setWindowIcon(QIcon());

    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(80, 80)) << "drawn for 80 pixels, not scaled from another size";
    const QImage image = shown.toImage();
    // The sample points are pixels of the 80 by 80 drawing: one low on the body, one at the top in
    // the middle, and one in the corner, which must stay transparent.
    EXPECT_EQ(image.pixelColor(25, 60), QColor(0xe6, 0xa0, 0x1e)) << "the padlock's body";
    EXPECT_EQ(image.pixelColor(40, 8), QColor(0x5a, 0x5a, 0x64)) << "its shackle";
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}

TEST(AppAboutBoxTest, ShowsTitleVersionAndNeutralProjectLinks)
{
    ScriptedMessageBox boxes;
    ScriptedLauncher launcher;
    launcher.uriResult = false; // a failed link shows nothing
    TAboutBox box(*testServices().launcher);
    box.show();
    // Finds labels by object name and gives null for a name the form lacks, so renaming a control
    // in the form means renaming it here.
    auto label = [&](const char* name) { return box.findChild<QLabel*>(name); };
    EXPECT_EQ(box.windowTitle(), "About");
    // Lower bounds only, as fonts and style may make the box larger.
    EXPECT_GE(box.width(), 298);
    EXPECT_GE(box.height(), 213);
    EXPECT_EQ(label("ProductName")->text(), "VELK");
    EXPECT_EQ(label("Version")->text(), "version 1.0");
    EXPECT_FALSE(label("Copyright")->text().isEmpty());
    EXPECT_TRUE(label("Comments")->text().contains("example.org"));
    EXPECT_EQ(label("Label1")->text(), "e-mail : velk@example.org");

    // No position is given, so each click lands in the middle of its label. The order of the
    // clicks is the order expected in launcher.uris.
    QTest::mouseClick(label("Comments"), Qt::LeftButton);
    QTest::mouseClick(label("Label1"), Qt::LeftButton);
    EXPECT_EQ(launcher.uris,
              (std::vector<std::string>{about::kProductWebPage, "mailto:velk@example.org"}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(launcher.waitedFor.empty());

    box.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(AppAboutBoxTest, OpensCentredOnItsOwnerOrOnTheScreenWithoutOne)
{
    QWidget owner;
    owner.setGeometry(30, 40, 700, 500);
    owner.show();
    TAboutBox box(*testServices().launcher, &owner);
    box.show();
    // The distance is the horizontal plus the vertical offset, leaving room for rounding: 2 and 2
    // pass, 3 and 2 do not.
    EXPECT_LE((box.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 4);

    TAboutBox alone(*testServices().launcher);
    alone.show();
    // The available area leaves out space reserved by panels, so its centre may differ from that
    // of the full screen.
    const QPoint screenCentre = alone.screen()->availableGeometry().center();
    EXPECT_LE((alone.frameGeometry().center() - screenCentre).manhattanLength(), 4);
}

// Gives each test a new install folder with an empty bin/ in it as the program's folder. Pages
// appear only where a test puts them, and the scripted boxes and launcher record what the help
// code does with them.
class AppHelpPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempFolder("install");
        program = root + "bin/";
        ::mkdir(program.c_str(), 0700);
    }
    void put(const std::string& path)
    {
        const auto slash = path.rfind('/');
        std::string folder;
        // Creates the parent folders one after another, since mkdir makes a single level. The
        // search starts at index 1 and so skips the leading slash: /a/b/x.htm makes /a, then /a/b,
        // and stops. Folders that already exist make mkdir fail, which does no harm here.
        for (std::size_t at = 0; (at = path.find('/', at + 1)) != std::string::npos && at <= slash;)
            ::mkdir(path.substr(0, at).c_str(), 0700);
        writeFile(path, "<html></html>");
    }
    ScriptedMessageBox boxes;
    ScriptedLauncher launcher;
    std::string root;
    std::string program;
    QWidget owner;
};

TEST_F(AppHelpPageTest, PagesBesideTheProgramComeBeforeTheInstalledOnes)
{
    // The steps build on each other: nothing found, then the installed page alone, then both,
    // where the one beside the program wins. The installed path is returned with its "../" left
    // in.
    EXPECT_EQ(findHelpPage(program, kHelpIndexPage), "");
    put(root + "share/velk/help/index.htm");
    EXPECT_EQ(findHelpPage(program, kHelpIndexPage), program + "../share/velk/help/index.htm");
    put(program + "help/index.htm");
    EXPECT_EQ(findHelpPage(program, kHelpIndexPage), program + "help/index.htm");
    // Each page is looked up by itself, so finding the index does not make the other page count as
    // found.
    EXPECT_EQ(findHelpPage(program, kHelpChoosePage), "");
    EXPECT_EQ(findHelpPage("", kHelpIndexPage), "");
}

TEST_F(AppHelpPageTest, FoundPageIsOpenedAndItsViewerWaitedFor)
{
    put(program + "help/choose.htm");
    OpenHelpPageFrom(testServices().helpPage(), program, kHelpChoosePage, &owner);
    EXPECT_EQ(launcher.documents, (std::vector<std::string>{program + "help/choose.htm"}));
    // 4242 is the process the scripted launcher reports by default. A result that carries no
    // process leaves nothing to wait for, so the count stays at 1 after the second call.
    EXPECT_EQ(launcher.waitedFor, (std::vector<pid_t>{4242}));
    EXPECT_TRUE(boxes.shown.empty());

    launcher.documentResult = {LaunchStatus::Ok, std::nullopt}; // handed to a running browser
    OpenHelpPageFrom(testServices().helpPage(), program, kHelpChoosePage, &owner);
    EXPECT_EQ(launcher.waitedFor.size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppHelpPageTest, MissingPageOrViewerShowsTheHelpError)
{
    OpenHelpPageFrom(testServices().helpPage(), program, kHelpIndexPage, &owner);
    // Checked before a page is put in place: a missing page must be reported without the launcher
    // being asked at all.
    EXPECT_TRUE(launcher.documents.empty());

    put(program + "help/index.htm");
    launcher.documentResult = {LaunchStatus::NoAssociation, std::nullopt};
    OpenHelpPageFrom(testServices().helpPage(), program, kHelpIndexPage, &owner);
    launcher.documentResult = {LaunchStatus::Failed, std::nullopt};
    OpenHelpPageFrom(testServices().helpPage(), program, kHelpIndexPage, &owner);

    // One box for each of the three calls: no page, no associated viewer, and a failed launch.
    ASSERT_EQ(boxes.shown.size(), 3u);
    for (const ShownMessage& m : boxes.shown) {
        EXPECT_EQ(m.text, kHelpError);
        EXPECT_EQ(m.caption, "VELK");
        EXPECT_EQ(m.icon(), MB_ICONERROR);
        EXPECT_EQ(m.owner, &owner);
    }
    EXPECT_TRUE(launcher.waitedFor.empty());
}

TEST_F(AppHelpPageTest, WithoutAWebBrowserThePagesShowInTheBuiltInViewerAndTheirLinksWork)
{
    QtHelpViewer viewer;
    // Works on a copy, so the built-in viewer replaces the help service for this test only.
    Services services = testServices();
    services.help = &viewer;
    launcher.htmlBrowser = false;
    ModalDriver modal;
    std::vector<std::string> shown;
    // Has to be set up before OpenHelpPageFrom, which blocks while the dialog is open. The handler
    // then runs inside that call and must end with Escape to let it return.
    modal.when<QDialog>([&shown](QDialog& dialog) {
        auto* text = dialog.findChild<QTextBrowser*>("HelpText");
        ASSERT_NE(text, nullptr);
        auto page = [&] {
            shown.push_back(text->source().fileName().toStdString() + " | "
                            + dialog.windowTitle().toStdString());
        };
        page();
        QTest::keyClick(text, Qt::Key_Tab); // to the link to the keys page
        QTest::keyClick(text, Qt::Key_Return);
        page();
        dialog.findChild<QPushButton*>("BackBtn")->click();
        page();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Uses the pages the build produced, because following a link and coming back needs their real
    // contents.
    OpenHelpPageFrom(services.helpPage(), VELK_APP_BUILD_DIR "/", kHelpIndexPage, &owner);
    EXPECT_TRUE(modal.done());
    EXPECT_EQ(shown, (std::vector<std::string>{"index.htm | VELK 1.0 help",
                                               "choose.htm | VELK 1.0 help: keys",
                                               "index.htm | VELK 1.0 help"}));
    EXPECT_TRUE(launcher.documents.empty()) << "no editor shows the source";
    EXPECT_TRUE(launcher.waitedFor.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(AppHelpPagesTest, BuildPutsBothPagesBesideTheProgram)
{
    for (const char* page : {kHelpIndexPage, kHelpChoosePage})
        EXPECT_TRUE(fileExists(std::string(VELK_APP_BUILD_DIR "/") + page)) << page;
}

} // namespace
} // namespace velk::test
