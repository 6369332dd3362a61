// A platform forced to Wayland keeps X11 as its fallback where an X display is.
#include "platform/ui/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

TEST(DisplayPlatformTest, LoneWaylandGetsX11AsFallbackOnlyWhereAnXDisplayIs)
{
    struct Case {
        const char* forced;
        bool haveX11;
        const char* expected;
    };
    const Case cases[] = {
        {"wayland", true, "wayland;xcb"},
        {"wayland-egl", true, "wayland-egl;xcb"},
        {"wayland", false, "wayland"},            // nothing to fall back to
        {"wayland;offscreen", true, "wayland;offscreen"}, // the user's own list
        {"xcb", true, "xcb"},
        {"offscreen", true, "offscreen"},
        {nullptr, true, nullptr},                 // Qt chooses by itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced ? c.forced : "(unset)");
        const char* chosen = platformWithFallback(c.forced, c.haveX11);
        if (!c.expected)
            EXPECT_EQ(chosen, nullptr);
        else
            EXPECT_EQ(std::string(chosen), c.expected);
    }
}

} // namespace
} // namespace velk
