// Every dialog of the catalogue can be driven from the keyboard alone.
#include "FormsCatalog.h"

#include "tests/platform/launch/ScriptedLauncher.h"
#include "tests/support/KeyboardChecks.h"
#include "tests/support/ScriptedServices.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

TEST(AppFormsKeyboardTest, EveryButtonHasItsOwnMnemonicAndTabFollowsTheWindow)
{
    ScriptedMessageBox boxes;
    for (const std::string& name : windowNames()) {
        SCOPED_TRACE(name);
        // Declared before the window, so the record is destroyed after the dialog that was given a
        // reference to it.
        KeyRecord pending{};
        auto window = makeWindow(name, pending);
        window->show();
        // Comparing with an empty vector, rather than asking empty(), makes a failure print the
        // problems themselves.
        EXPECT_EQ(mnemonicProblems(*window), std::vector<std::string>{});
        EXPECT_FALSE(tabChain(*window).empty());
        EXPECT_EQ(tabOrderProblems(*window), std::vector<std::string>{});
        window->done(QDialog::Rejected);
    }
}

TEST(AppFormsKeyboardTest, EscapeCancelsEveryDialog)
{
    ScriptedMessageBox boxes;
    ScriptedLauncher launcher;
    for (const std::string& name : windowNames()) {
        SCOPED_TRACE(name);
        KeyRecord pending{};
        auto window = makeWindow(name, pending);
        window->show();
        // A new QDialog already has the result 0, which equals Rejected. Setting -1 first means
        // that the check below passes only if Escape really ended the dialog.
        window->setResult(-1);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
    // Escape must leave without a question or an error from any of the dialogs.
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace velk::test
