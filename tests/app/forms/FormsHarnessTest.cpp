// Every window of the catalogue opens offscreen with its caption and closes again.
#include "FormsCatalog.h"

#include "tests/platform/launch/ScriptedLauncher.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// Each dialog is opened under its catalogue name, checked, and ended with done(), so no event loop
// is needed.
TEST(AppFormsHarnessTest, EveryWindowOpensAndCloses)
{
    ScriptedMessageBox boxes;
    ScriptedLauncher launcher;
    // at() throws on a name with no row here, so a window added to windowNames() without a caption
    // fails the test.
    const std::map<std::string, QString> captions = {
        {"keys", "Keys Management"},  {"newkey1", "Add New Key   (STEP 1 of 2)"},
        {"newkey2", "Add New Key   (STEP 2 of 2)"}, {"okcancel", "Dialog"},
        {"options", "Options"},       {"about", "About"}};
    for (const std::string& name : windowNames()) {
        KeyRecord pending{};
        auto window = makeWindow(name, pending);
        ASSERT_NE(window, nullptr) << name;
        window->show();
        EXPECT_TRUE(window->isVisible()) << name;
        EXPECT_EQ(window->windowTitle(), captions.at(name)) << name;
        window->done(QDialog::Rejected);
        EXPECT_FALSE(window->isVisible()) << name;
    }
    // The temporary record lives until the end of this full expression, so the reference passed to
    // makeWindow() stays valid throughout the call.
    EXPECT_EQ(makeWindow("nothing", *std::make_unique<KeyRecord>()), nullptr);
}

} // namespace
} // namespace velk::test
