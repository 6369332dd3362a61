/*
 * Prepares Qt's platform choice through the environment and then installs a message handler that
 * watches for a failed platform start. Other messages go to the handler that was installed before,
 * or to stderr when there was none.
 */
#include "DisplayPlatform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk {
namespace {

const char* g_programName = "velk";
QtMessageHandler g_previousHandler = nullptr;

// Qt ends the program with abort() when no platform plugin starts; a user who
// forced a platform deserves a sentence and an exit code instead of a core.
void reportDisplayFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr,
                     "%s: no display could be opened (%s). On a Wayland desktop install Qt's "
                     "Wayland plugin (qt6-wayland), or unset QT_QPA_PLATFORM.\n",
                     g_programName, qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        // _Exit ends the process here, before Qt reaches its abort(), and runs no static
        // destructors or atexit handlers.
        std::_Exit(1);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

const char* platformWithFallback(const char* forced, bool haveX11Display)
{
    // A value with a semicolon is already a list with fallbacks of its own, so it stays as given.
    if (!forced || !haveX11Display || std::strchr(forced, ';'))
        return forced;
    if (std::strcmp(forced, "wayland") == 0)
        return "wayland;xcb";
    if (std::strcmp(forced, "wayland-egl") == 0)
        return "wayland-egl;xcb";
    return forced;
}

void prepareDisplayPlatform(const char* programName)
{
    // The pointer is kept, not a copy, so the string must stay valid as long as messages can
    // arrive.
    g_programName = programName;
    const char* forced = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no X display.
    const char* chosen = platformWithFallback(forced, display && *display);
    // Comparing pointers is enough: platformWithFallback() returns either the pointer it was given
    // or a literal of its own. An unset variable thus stays unset.
    if (chosen != forced)
        ::setenv("QT_QPA_PLATFORM", chosen, 1);
    g_previousHandler = qInstallMessageHandler(reportDisplayFailure);
}

} // namespace velk
