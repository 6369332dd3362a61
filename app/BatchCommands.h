#pragma once

#include "batch/BackgroundWork.h"
#include "batch/CommandFlow.h"
#include "batch/ViewCopy.h"
#include "session/Session.h"

#include <string>
#include <vector>

class QDialog;
class TKManag_Form;
class QWidget;

namespace velk {

/// The flow of the main window's commands: the guard, the key check, the file
/// dialog, then on a thread of its own (BackgroundWork.h) the per-file calls,
/// the counts and the reports, so that the windows stay live meanwhile. It works
/// on the windows it is given and the program's session, and talks to the user
/// only through the session's services, so tests drive it with scripted answers.
class BatchCommands {
public:
    /// The windows the commands use; all created once at start and reused.
    struct Windows {
        QWidget* main = nullptr;          ///< owner of most messages
        QWidget* encryptButton = nullptr; ///< owner of the "no key" error
        QWidget* optionsButton = nullptr; ///< owner of the settings save error
        QWidget* progress = nullptr;      ///< visible or busy: the guard
        TKManag_Form* keys = nullptr;
        QDialog* options = nullptr;
        QDialog* about = nullptr;
    };

    /// The session must outlive the commands.
    BatchCommands(const Windows& windows, Session& session);

    void encrypt();
    void decrypt();
    void wipe();
    void view();
    /// Shows the keys window; true when a key was chosen (the session's
    /// CurrentKey holds it).
    bool chooseKey();
    void options();
    void help();
    void about();
    void openAuthorMail();
    /// The close handler's question; true when the program may end (settings saved,
    /// key wiped). While a viewer is open it says so instead; while a command's
    /// work runs it only raises the progress window.
    bool confirmExit();

    /// How long a viewer must have run for VELK to trust that it showed the copy.
    static constexpr int kViewerTrustMs = velk::kViewerTrustMs;

    /// True, with the progress window restored and brought to the front, while an
    /// operation runs or awaits OK. The guard of every file command, after the
    /// check for an open viewer (refuseWhileViewing).
    bool bringOperationToFront() const;

    /// Whether a command's files are being worked on (its questions and reports
    /// included).
    bool working() const { return m_work.running(); }
    /// Lets events run until the command under way has ended.
    void waitForWork() { m_work.waitForEnd(); }

private:
    bool keyLoaded() const;
    void encryptOrDecrypt(bool encrypting);
    /// Starts `command` on `files` beside the windows.
    void startOnFiles(const std::vector<std::string>& files, SelectionCommand command);

    Windows m_windows;
    Session& m_session;
    BackgroundWork m_work;
};

} // namespace velk
