#pragma once

#include "batch/CommandFlow.h"
#include "session/Session.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;
class TKManag_Form;
class TProgressDlg;

namespace velk {
class ScopedStopSignalHandlers;
}

namespace velk::shellext {

/// One command chosen from a context menu: its windows (the keys window with its two
/// new-key steps, and the progress window), created for the command and destroyed
/// with it, and the four commands of the two handlers. The command's session holds
/// the module's own configuration and current key: loaded by each command that
/// needs a key, never saved, and the key wiped when the command ends.
class ShellCommand {
public:
    /// `selection`: the handler's paths; `owner`: the window that invoked the command
    /// (null for none), owner of most messages.
    ShellCommand(const std::vector<std::string>& selection, QWidget* owner);
    ~ShellCommand();
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;

    /// Raises the progress window of the command that is running, if one is; true then.
    /// While that command shows a file in a viewer it says so instead (owned by `owner`).
    static bool raiseRunning(QWidget* owner);

    /// Loads the configuration and the current key (messages owned by the invoking
    /// window), then shows the keys window; true when it closed with a key chosen.
    bool SelectCommandKey();

    /// Each command works on the files beside the windows (CommandFlow.h) and
    /// returns true only when every selected file was processed: false when the
    /// user turned the command down, a file failed or was cancelled, or an
    /// original could not be wiped after Yes.
    bool EncryptSelection();
    bool WipeSelection();
    bool DecryptSelection();
    bool ViewSelection();

private:
    /// The message-box, dialog and launch services: the host's when it offers them,
    /// else the module's own Qt services.
    static Services commandServices();
    /// The invoking window owns the reports, the progress window the rest.
    CommandOwners owners() const;
    /// Runs `command` on the selection beside the windows, which stay live (the
    /// progress window repaints, Cancel answers) while this thread only waits;
    /// true when it did everything asked.
    bool runBesideWindows(SelectionCommand command);

    // A stop signal ends the command as Cancel does, as in the program and velk-cli;
    // the host gets its own handlers back when the command ends, since it may unload
    // the module afterwards.
    std::unique_ptr<ScopedStopSignalHandlers> m_stopSignals;
    Session m_session;
    std::vector<std::string> m_files;
    QWidget* m_owner;
    std::unique_ptr<TKManag_Form> m_keys;
    std::unique_ptr<TProgressDlg> m_progress;
};

} // namespace velk::shellext
