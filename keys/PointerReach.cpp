/*
 * Decides from Qt's platform name and the session's environment whether the pointer can be
 * followed outside the program's windows; the overload without arguments collects both inputs for
 * the other.
 */
#include "PointerReach.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace velk {

bool pointerFollowedAcrossScreen(const QString& platformName, bool waylandSession)
{
    // A prefix test, so that variants such as "wayland-egl" match too.
    if (platformName.startsWith(QLatin1String("wayland")))
        return false;
    if (platformName == QLatin1String("xcb"))
        return !waylandSession;
    return true;
}

bool pointerFollowedAcrossScreen()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = (display && *display) || (session && std::strcmp(session, "wayland") == 0);
    return pointerFollowedAcrossScreen(QGuiApplication::platformName(), wayland);
}

} // namespace velk
