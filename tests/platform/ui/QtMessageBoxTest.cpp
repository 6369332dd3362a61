// The real Qt message box behind the message-box service: which button Enter
// presses, how a long path is laid out, and where the box appears.
#include "platform/ui/LongLineWrap.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace velk;

// Shows a box through the Qt service and runs `look` on it while it is open;
// `look` must close it.
int showAndLook(const std::string& text, unsigned style, const std::function<void(QMessageBox&)>& look,
                QWidget* owner = nullptr)
{
    // Queued before show(), which blocks until the box closes. That is also why capturing `look`
    // by reference works: it outlives the box's event loop.
    QTimer::singleShot(0, [&look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        look(*box);
        // A failed ASSERT inside `look` returns from `look` alone and can leave the box open.
        // Closing it here lets show() return, so the test fails instead of hanging.
        if (box->isVisible())
            box->done(QMessageBox::Cancel);
    });
    return qtServices().messages.show(owner, text, kAppTitle, style);
}

TEST(QtMessageBoxTest, EnterAnswersNoOnlyWhenTheStyleSaysSo)
{
    // MB_DEFBUTTON2 makes the second button, No, the default; without it the default is Yes. The
    // answer column holds the ID that show() must return for the clicked button.
    const struct {
        unsigned style;
        QMessageBox::StandardButton expected;
        int answer;
    } cases[] = {
        {MB_ICONQUESTION | MB_YESNO, QMessageBox::Yes, IDYES},
        {MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, QMessageBox::No, IDNO},
    };
    for (const auto& c : cases) {
        const int answer = showAndLook("Continue?", c.style, [&c](QMessageBox& box) {
            EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            // An ASSERT and not an EXPECT, because the next line dereferences the default button.
            ASSERT_EQ(box.defaultButton(), box.button(c.expected));
            box.defaultButton()->click(); // what Enter does
        });
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(QtMessageBoxTest, EscapeAnswersNoWhateverTheDefault)
{
    // The cast gives both elements of the braced list one type, which the loop needs to deduce it.
    // The first style leaves Yes as the default, the second makes it No, and Escape must give IDNO
    // for both.
    for (const unsigned style : {unsigned(MB_YESNO), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2}) {
        const int answer = showAndLook("Continue?", style, [](QMessageBox& box) {
            EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Yes");
            EXPECT_EQ(box.button(QMessageBox::No)->text(), "&No");
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        EXPECT_EQ(answer, IDNO) << style;
    }
}

TEST(QtMessageBoxTest, ALongPathIsShownWholeWithinTheScreen)
{
    // The path comes to 496 characters: 10 for the start, 330 for the twenty folders and 156 for
    // the slash and file name. The name alone is 155 characters without a slash, so breaking at
    // slashes may not be enough.
    std::string path = "/home/user";
    for (int i = 0; i < 20; ++i)
        path += "/folder-number-" + std::to_string(i);
    path += "/" + std::string(150, 'x') + ".velf";
    const std::string text = "ERROR: File\n" + path + "\n not deleted!";
    showAndLook(text, MB_ICONERROR, [&](QMessageBox& box) {
        const QRect screen = box.screen()->availableGeometry();
        EXPECT_LE(box.width(), screen.width());
        QString shown = box.text();
        // Taking out the line breaks removes the two that were in the text as well as the added
        // ones, so the expected string is written without any.
        EXPECT_EQ(shown.remove('\n').toStdString(), "ERROR: File" + path + " not deleted!")
            << "only line breaks were added";
        // This is the object name Qt itself gives to the label holding a message box's text.
        auto* label = box.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        for (const QString& line : box.text().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
    });
}

TEST(QtMessageBoxTest, WrappingBreaksOnlyWordsTooWideAndPrefersTheSlashes)
{
    const QFontMetrics metrics(QApplication::font());
    // Wide enough for exactly two folder names with their three slashes, plus one pixel. In the
    // third case below the first line therefore ends after its third slash and the other two names
    // go to the next line. The second case is wider than the limit as a whole but stays in one
    // piece, since none of its words is.
    const int limit = metrics.horizontalAdvance(QStringLiteral("/abcdefghij/abcdefghij/")) + 1;
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"short line\nand another", "short line\nand another"},
        {"words that are each short but many of them in one line",
         "words that are each short but many of them in one line"},
        {"/abcdefghij/abcdefghij/abcdefghij/abcdefghij", "/abcdefghij/abcdefghij/\nabcdefghij/abcdefghij"},
        {"path: /abcdefghij/abcdefghij/abcdefghij tail", "path: /abcdefghij/abcdefghij/\nabcdefghij tail"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapLongWords(QString::fromUtf8(c.text), metrics, limit).toStdString(), c.expected);

    // A word without any '/' is cut where the width runs out; nothing is lost.
    const QString word(200, QChar('m'));
    const QStringList lines = wrapLongWords(word, metrics, limit).split('\n');
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), word);
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), limit);
}

} // namespace

namespace {

QPoint centreOf(const QWidget& w) { return w.frameGeometry().center(); }

// Allows 4 pixels, x and y added together: a box off by (2, 2) passes, one off by (3, 2) does not.
bool near(QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; }

} // namespace

// A box whose owner is hidden (the progress window at the end of a batch) must
// not appear where that owner last was, but where the user looks.
TEST(QtMessageBoxTest, ABoxWhoseOwnerIsHiddenIsCentredOnAVisibleWindowOrTheScreen)
{
    QWidget visible;
    // The two windows are placed far apart, with centres near (570, 430) and (60, 40), so a box
    // centred on the hidden owner cannot pass for one centred on the visible window.
    visible.setGeometry(420, 330, 300, 200);
    QWidget hiddenOwner;
    hiddenOwner.setGeometry(0, 0, 120, 80);
    QWidget* const hiddenChild = new QWidget(&hiddenOwner);

    const struct {
        const char* name;
        bool showVisible;
        QWidget* owner;
        bool onVisibleWindow; // else on the screen's centre
    } cases[] = {
        {"visible owner", true, &visible, true},
        {"hidden owner, another window shown", true, &hiddenOwner, true},
        {"child of a hidden window", true, hiddenChild, true},
        {"hidden owner, nothing shown", false, &hiddenOwner, false},
        {"no owner, nothing shown", false, nullptr, false},
    };
    for (const auto& c : cases) {
        // Set again for each row, since the last two rows need the window from the earlier rows
        // hidden.
        visible.setVisible(c.showVisible);
        showAndLook(
            "Operation completed.", MB_ICONINFORMATION,
            [&](QMessageBox& box) {
                const QPoint expected = c.onVisibleWindow
                                            ? centreOf(visible)
                                            : box.screen()->availableGeometry().center();
                EXPECT_TRUE(near(centreOf(box), expected))
                    << c.name << ": box centred at " << centreOf(box).x() << ","
                    << centreOf(box).y() << ", expected " << expected.x() << "," << expected.y();
            },
            c.owner);
    }
}
