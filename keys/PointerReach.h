#pragma once

#include <QString>

namespace velk {

/// Whether the desktop lets a program follow the mouse pointer across the whole
/// screen. A Wayland compositor tells a client where the pointer is only while it
/// is over one of the client's own windows, and so does XWayland to an X11 program
/// (a Wayland session whose DISPLAY is served by XWayland): there, movement over
/// VELK's windows is all that can be counted.
///
/// `platformName` is Qt's platform plugin ("xcb", "wayland", ...);
/// `waylandSession` whether the session runs a Wayland compositor
/// (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland).
bool pointerFollowedAcrossScreen(const QString& platformName, bool waylandSession);

/// The same for the running application and its environment.
bool pointerFollowedAcrossScreen();

} // namespace velk
