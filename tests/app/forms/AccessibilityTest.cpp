// Every window as a screen reader meets it: each control the user acts on or reads
// a value from has a name, each picture says what it shows, and labels are tied
// to what they label.
#include "FormsCatalog.h"

#include "app/Main.h"
#include "platform/ui/HelpBrowser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtServices.h"
#include "progress/Progress_Dlg.h"
#include "tests/platform/launch/ScriptedLauncher.h"
#include "tests/support/AccessibilityChecks.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TestSession.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

using Problems = std::vector<std::string>;

TEST(AccessibilityTest, EveryWindowNamesItsControlsAndPictures)
{
    ScriptedMessageBox boxes;
    ScriptedLauncher launcher;
    for (const std::string& name : windowNames()) {
        SCOPED_TRACE(name);
        // Declared before the window so that it is destroyed after it, as the new-key steps write
        // into it.
        KeyRecord pending{};
        auto window = makeWindow(name, pending);
        window->show();
        EXPECT_EQ(accessibilityProblems(*window), Problems{});
        window->done(QDialog::Rejected);
    }
    // These windows are not in the catalog's list, so the loop above does not reach them and each
    // is built by hand.
    TestSession session;
    TForm1 main(session);
    main.show();
    EXPECT_EQ(accessibilityProblems(main), Problems{}) << "main window";
    TProgressDlg progress(TProgressDlg::Variant::ShellExtension, session);
    progress.show();
    EXPECT_EQ(accessibilityProblems(progress), Problems{}) << "progress window";
    HelpBrowser help;
    help.show();
    EXPECT_EQ(accessibilityProblems(help), Problems{}) << "help viewer";
}

TEST(AccessibilityTest, MessageBoxIconsSayWhatTheyMean)
{
    // The real Qt service is used here, since the scripted one would put no actual box on the
    // screen to examine.
    MessageBoxService& boxes = qtServices().messages;
    const std::pair<unsigned, const char*> icons[] = {
        {MB_ICONERROR, "Error"},
        {MB_ICONQUESTION | MB_YESNO, "Question"},
        {MB_ICONWARNING, "Warning"},
        {MB_ICONINFORMATION, "Information"},
    };
    for (const auto& [style, meaning] : icons) {
        SCOPED_TRACE(meaning);
        // Stays in place if the timer finds no modal message box, so a box that was never shown
        // fails the test and does not pass as free of problems.
        Problems problems{"box never shown"};
        QString iconName;
        // Queued before show, which blocks in the box's own event loop. The lambda runs inside
        // that loop, and its reject call is what lets show return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            problems = accessibilityProblems(*box);
            // The box holds text labels as well. The one with a pixmap is the icon.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (!label->pixmap().isNull())
                    iconName = label->accessibleName();
            box->reject();
        });
        boxes.show(nullptr, "Something happened.", kAppTitle, style);
        EXPECT_EQ(problems, Problems{});
        EXPECT_EQ(iconName, meaning);
    }
}

TEST(AccessibilityTest, LabelsAreTiedToTheirFields)
{
    KeyRecord pending{};
    auto step1 = makeWindow("newkey1", pending);
    step1->show();
    // The caption stands beside the whole group, so both radio buttons must name it as their
    // label.
    for (const char* radio : {"n_opt_DES", "n_opt_3DES"}) {
        auto* button = step1->findChild<QRadioButton*>(radio);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(accessibleLabelsOf(*button), std::vector<std::string>{"Encryption Algorithm:"})
            << radio;
    }
    auto* comment = step1->findChild<QLineEdit*>("CommentField");
    ASSERT_NE(comment, nullptr);
    // Asks Qt's accessibility interface, the same source a screen reader uses, and not the
    // widget's own property, so a name derived from a linked label counts too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(comment)->text(QAccessible::Name),
              "Insert a comment here to recognize the key easier:");

    auto step2 = makeWindow("newkey2", pending);
    step2->show();
    for (const auto& [bar, label] : {std::pair{"Mouse_ProgressBar", "Mouse Status:"},
                                     std::pair{"Keyb_ProgressBar", "Keyboard Status:"}}) {
        auto* widget = step2->findChild<QProgressBar*>(bar);
        ASSERT_NE(widget, nullptr);
        // Only the beginning is compared, which leaves room for further text after the label in
        // the bar's name.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(widget)
                        ->text(QAccessible::Name)
                        .startsWith(QLatin1String(label)))
            << bar;
    }
}

} // namespace
} // namespace velk::test
