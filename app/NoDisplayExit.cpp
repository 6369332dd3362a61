#include "NoDisplayExit.h"

#include "Startup.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace velk {
namespace {

QtMessageHandler previousHandler = nullptr;
bool withArguments = false;
// Qt's own complaints on the way (no display to connect to, a plugin that cannot
// start): shown once the application object exists, dropped when the program ends
// here with its own message instead.
std::vector<std::pair<QtMsgType, QString>> heldBack;

// Qt reports a platform plugin it cannot start as a fatal message and then aborts;
// that is the one fatal message while the application object is being made.
void endWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtFatalMsg) {
        heldBack.emplace_back(type, text);
        return;
    }
    if (withArguments) {
        std::fprintf(stderr, "%s\n", kSelectActionText);
        std::fflush(stderr);
        std::_Exit(0);
    }
    std::fputs("velk: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?); "
               "VELK's windows need one. velk-cli works without.\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

NoDisplayExit::NoDisplayExit(bool startedWithArguments)
{
    withArguments = startedWithArguments;
    previousHandler = qInstallMessageHandler(endWithoutDisplay);
}

NoDisplayExit::~NoDisplayExit()
{
    qInstallMessageHandler(previousHandler);
    for (const auto& [type, text] : heldBack)
        previousHandler(type, QMessageLogContext(), text);
    heldBack.clear();
}

} // namespace velk
