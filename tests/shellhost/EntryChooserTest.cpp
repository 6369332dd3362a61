// The window that stands in for the context menu on Wayland: chosen and closed
// from the keyboard, by a click, and by turning to another window.
#include "shellhost/EntryChooser.h"

#include "tests/support/AccessibilityChecks.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace velk::shellhost {
namespace {

// The order counts: the tests take chosen() as a zero-based index into this list, so 1 stands for
// the Wipe entry.
const std::vector<ChooserEntry> kEntries = {
    {"Encrypt using VELK", "Encrypts the selected files"},
    {"Wipe using VELK", "Wipes the selected files for good"},
};

class EntryChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chooser.show();
        // The tests send keys to the list and one depends on losing activation, so the window has
        // to be active first. A failed wait here ends the test before its body runs.
        QApplication::setActiveWindow(&chooser);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    }
    QListWidget* list() { return chooser.findChild<QListWidget*>("Entries"); }

    EntryChooser chooser{kEntries, QStringLiteral("report.txt")};
};

TEST_F(EntryChooserTest, ArrowsAndEnterRunTheEntryUnderTheFocus)
{
    // No key has been pressed yet, so this also pins that the first entry is current as soon as
    // the window shows.
    EXPECT_EQ(chooser.findChild<QLabel*>("HelpText")->text(), "Encrypts the selected files");
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(chooser.findChild<QLabel*>("HelpText")->text(), "Wipes the selected files for good");
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosen(), 1);
}

TEST_F(EntryChooserTest, AClickRunsAnEntry)
{
    const QRect second = list()->visualItemRect(list()->item(1));
    // visualItemRect() answers in viewport coordinates, so the click goes to the viewport and not
    // to the list itself.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(chooser.chosen(), 1);
    EXPECT_FALSE(chooser.isVisible());
}

TEST_F(EntryChooserTest, EscapeOrAnotherWindowClosesWithoutAChoice)
{
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.chosen(), -1);

    chooser.show();
    QApplication::setActiveWindow(&chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    // Activation changes arrive through the event loop, so closing is waited for instead of
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser.isVisible(); }));
    EXPECT_EQ(chooser.chosen(), -1);
}

TEST_F(EntryChooserTest, ScreenReadersCanNameEverything)
{
    EXPECT_EQ(test::accessibilityProblems(chooser), std::vector<std::string>{});
}

} // namespace
} // namespace velk::shellhost
