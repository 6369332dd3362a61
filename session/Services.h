#pragma once

#include "platform/launch/HelpPage.h"
#include "platform/launch/Launcher.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtServices.h"

#include <string>

class QWidget;

namespace velk {

/// Everything through which a program talks to its user: message boxes, file
/// dialogs, the cursor, the desktop's launcher, the help viewer and the progress
/// display. Each program's main hands its set down with the session; tests pass
/// scripted ones, and the thread of a command's work gets a set that carries its
/// messages and progress over to the window thread. The defaults suit a program
/// without windows: messages on standard error, dialogs cancelled, nothing shown.
struct Services {
    MessageBoxService* messages = &consoleMessageBox();
    FileDialogService* dialogs = &cancellingFileDialogs();
    CursorService* cursor = &unchangingCursor();
    LaunchService* launcher = &gioLaunchService();
    /// The program's own help viewer; null: none (programs without windows).
    HelpViewer* help = nullptr;
    ProgressTarget* display = &silentProgressTarget();

    /// Shows a message box through `messages` and returns its answer.
    int showMessage(QWidget* owner, const std::string& text, const std::string& caption,
                    unsigned style) const
    {
        return messages->show(owner, text, caption, style);
    }
    /// The hourglass while a long step runs on the window thread.
    void setBusyCursor() const { cursor->setBusy(); }
    /// The normal arrow again.
    void setNormalCursor() const { cursor->setNormal(); }
    /// What opening a help page needs.
    HelpPageServices helpPage() const { return {*launcher, *messages, help}; }

    /// The services of a program with windows: those of `qt` (qtServices())
    /// and the desktop's launcher.
    static Services ofWindows(const QtServiceSet& qt)
    {
        Services services;
        services.messages = &qt.messages;
        services.dialogs = &qt.dialogs;
        services.cursor = &qt.cursor;
        services.help = &qt.help;
        return services;
    }
};

} // namespace velk
