#include "Startup.h"

#include "AppWindows.h"
#include "BatchCommands.h"
#include "config/Config.h"
#include "Main.h"
#include "SingleInstance.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>

#include <exception>

namespace velk {

int runMainProgram(bool startedWithArguments)
{
    LoadConfig(Config);
    if (startedWithArguments) {
        showMessage(nullptr, "Please select an action by right-clicking on file.", kAppTitle,
                    MB_ICONINFORMATION);
        return 0;
    }

    SingleInstance instance;
    if (!instance.acquire()) {
        SingleInstance::raiseRunningInstance();
        return 0;
    }
    try {
        AppWindows windows;
        if (!instance.serve(windows.main()))
            return 0;
        QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
        windows.createOthers();
        instance.setAfterRaise([&windows] { windows.commands()->bringOperationToFront(); });
        windows.main()->show();
        QApplication::exec();
    } catch (const std::exception& e) {
        showMessage(nullptr, e.what(), kAppTitle, MB_ICONERROR);
    } catch (...) {
        showMessage(nullptr, "", kAppTitle, MB_ICONERROR);
    }
    ClearCurrentKey();
    return 0;
}

} // namespace velk
