// What the error box says of an exception that escaped the windows' code.
#include "app/EscapedException.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace velk;
using namespace velk::test;

namespace velk::test {
// Thrown as a class outside std::exception, so it has no what() to quote. The expected text spells
// out its qualified name, so moving or renaming it changes that text.
struct NotAStandardException {};
} // namespace velk::test

namespace {

class WithoutMessage : public std::exception {
public:
    // An empty message would leave the box blank, so the type's name is expected in its place.
    const char* what() const noexcept override { return ""; }
};

} // namespace

TEST(EscapedException, TheBoxNamesWhatIsKnownAndIsNeverEmpty)
{
    struct {
        const char* name;
        std::function<void()> raise;
        std::string text;
    } cases[] = {
        {"standard", [] { throw std::runtime_error("the disk is gone"); }, "the disk is gone"},
        {"int", [] { throw 42; }, "An unexpected error occurred: an exception of type int."},
        {"own type", [] { throw NotAStandardException{}; },
         "An unexpected error occurred: an exception of type velk::test::NotAStandardException."},
        {"no message", [] { throw WithoutMessage{}; },
         "An unexpected error occurred: an exception of type (anonymous namespace)::WithoutMessage."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageBox boxes;
        try {
            c.raise();
        } catch (...) {
            // The exception isn't passed along, so this call must stay inside the handler, where
            // it is still the current one.
            showEscapedException(boxes);
        }
        // Stops here on a wrong count, because the checks below index shown[0].
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, "VELK");
        EXPECT_EQ(boxes.shown[0].icon(), MB_ICONERROR);
        EXPECT_EQ(boxes.shown[0].owner, nullptr);
    }
    // No exception is being handled here, so neither message nor type is known and the general
    // sentence stands alone.
    EXPECT_EQ(escapedExceptionText(), "An unexpected error occurred.");
}
