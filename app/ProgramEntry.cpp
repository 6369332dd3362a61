// The main program's entry point.
#include "NoDisplayExit.h"
#include "Startup.h"
#include "VelkApplication.h"
#include "platform/files/TemporaryJournal.h"
#include "platform/signals/StopSignals.h"
#include "platform/ui/ApplicationIcon.h"
#include "platform/ui/DisplayPlatform.h"
#include "platform/ui/QtServices.h"
#include "session/Session.h"
#include "platform/ui/VisibleFocusStyle.h"
#include "platform/secure/NoCoreDumps.h"

#include <cstdio>
#include <cstring>
#include <optional>

int main(int argc, char** argv)
{
    // Key material must never reach a core file, nor another process of this user.
    velk::preventCoreDumps();
    // What a killed run left under a temporary name holds plain text or keys.
    velk::wipeJournaledTemporaries();
    // Read before Qt takes its own options out of the list: any argument at all
    // means the program was started on a file.
    const bool startedWithArguments = argc > 1;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("velk " VELK_VERSION);
        return 0;
    }
    velk::installStopSignalHandlers();
    velk::prepareDisplayPlatform("velk");
    std::optional<velk::NoDisplayExit> withoutDisplay(std::in_place, startedWithArguments);
    velk::VelkApplication app(argc, argv);
    withoutDisplay.reset();
    QApplication::setDesktopFileName(QStringLiteral("velk"));
    // Every window, message box and the about box take their icon from here.
    QApplication::setWindowIcon(velk::applicationIcon());
    velk::installVisibleFocusStyle();
    velk::Session session(velk::Services::ofWindows(velk::qtServices()));
    app.setExceptionMessages(*session.services.messages);
    return velk::runMainProgram(session, startedWithArguments);
}
