// Where the pointer can be followed: across the screen on X11 only.
#include "keys/PointerReach.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(PointerReachTest, OnlyPlainX11FollowsThePointerAcrossTheScreen)
{
    struct Case {
        const char* platform;
        bool waylandSession;
        bool acrossScreen;
    };
    const Case cases[] = {
        {"xcb", false, true},
        {"xcb", true, false}, // XWayland
        {"wayland", true, false},
        {"wayland-egl", true, false},
        {"offscreen", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointerFollowedAcrossScreen(QString::fromLatin1(c.platform), c.waylandSession),
                  c.acrossScreen)
            << c.platform << " " << c.waylandSession;
}

} // namespace
} // namespace velk
