#include "Startup.h"

#include "AppWindows.h"
#include "BatchCommands.h"
#include "EscapedException.h"
#include "keys/StoreMessages.h"
#include "Main.h"
#include "ModuleSetupAtStart.h"
#include "SingleInstance.h"
#include "integration/IntegrationSwitch.h"
#include "platform/files/ViewCopyFolder.h"
#include "platform/paths/Paths.h"
#include "platform/signals/StopSignals.h"
#include "session/Session.h"

#include <QApplication>
#include <QSocketNotifier>

#include <memory>

namespace velk {

int runMainProgram(Session& session, bool startedWithArguments)
{
    // A copy that outlived a crashed or killed viewing would otherwise stay in
    // clear: every start cleans, a second one that only raises the first included.
    wipeStaleViewCopies();
    LoadConfigShowingProblems(session, nullptr);
    if (startedWithArguments) {
        session.services.showMessage(nullptr, kSelectActionText, kAppTitle, MB_ICONINFORMATION);
        return 0;
    }

    SingleInstance instance;
    if (!instance.acquire()) {
        SingleInstance::raiseRunningInstance();
        return 0;
    }
    int exitCode = 0;
    try {
        AppWindows windows(session);
        if (!instance.serve(windows.main()))
            return 0;
        QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
        windows.createOthers();
        // A stop signal ends every event loop, modal ones included; a running
        // operation sees it too and ends as if cancelled, then the program ends
        // without the exit question (the settings stay as last saved).
        std::unique_ptr<QSocketNotifier> stopWatch;
        if (stopNotificationFd() >= 0) {
            stopWatch = std::make_unique<QSocketNotifier>(stopNotificationFd(),
                                                          QSocketNotifier::Read);
            QObject::connect(stopWatch.get(), &QSocketNotifier::activated, [&stopWatch] {
                stopWatch->setEnabled(false);
                QApplication::exit(kStoppedBySignalBase + stopSignal());
            });
        }
        instance.setAfterRaise([&windows] { windows.commands()->bringOperationToFront(); });
        windows.main()->show();
        startModuleSetupIfMissing(*session.services.messages, windows.main(),
                                  integration::locatePrograms(programFile()).shellHost);
        exitCode = QApplication::exec();
    } catch (...) {
        showEscapedException(*session.services.messages);
    }
    ClearCurrentKey(session);
    return exitCode;
}

} // namespace velk
