#include "ViewCopy.h"

#include "FileBatch.h"
#include "SourceWipe.h"
#include "UncheckedFiles.h"

#include "platform/files/ViewCopyFolder.h"
#include "platform/launch/Launcher.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/ui/MessageBox.h"

#include <QElapsedTimer>

#include <cerrno>
#include <unistd.h>

namespace velk {
namespace {

bool g_waitingForViewer = false;

// Marks the wait for a viewer for as long as it lasts, however it ends.
class ViewerWait {
public:
    ViewerWait() { g_waitingForViewer = true; }
    ~ViewerWait() { g_waitingForViewer = false; }
    ViewerWait(const ViewerWait&) = delete;
    ViewerWait& operator=(const ViewerWait&) = delete;
};

void showViewCopy(QWidget* owner, const std::string& copy)
{
    LaunchService& launcher = launchService();
    QElapsedTimer clock;
    clock.start();
    LaunchResult launched = launcher.launchDocument(copy);
    if (launched.status == LaunchStatus::NoAssociation) {
        launched = launcher.launchWithTextEditor(copy);
        if (launched.status != LaunchStatus::Ok) {
            showMessage(owner, "ERROR: Cannot execute/open file or associated application",
                        kAppTitle, MB_ICONERROR);
            return;
        }
    } else if (launched.status != LaunchStatus::Ok) {
        showMessage(owner, "ERROR: Cannot execute/open file. ", kAppTitle, MB_ICONERROR);
        return;
    }
    if (launched.pid) {
        const ViewerWait waiting;
        launcher.waitForProcess(*launched.pid);
    }
    // Many viewers hand the document to a copy of themselves that is already
    // running and end at once, or start over D-Bus with no process to wait for.
    // Wiping then would destroy the copy before it was ever shown.
    if (!launched.pid || clock.elapsed() < kViewerTrustMs)
        showMessage(owner,
                    "The file is open in another program.\nClose this message when you have finished "
                    "viewing it; the decrypted copy will then be wiped.",
                    kAppTitle, MB_ICONINFORMATION);
}

} // namespace

FileOutcome ViewEncryptedFile(const ViewOwners& owners, const FileBatch& batch, const std::string& path,
                              bool settleBeforeViewer)
{
    FileOutcome refused;
    refused.result = 1;
    // Another instance starting meanwhile must not take this copy for a leftover.
    const ViewingLock viewing;
    const std::string copy = ViewTempPath(path);
    if (copy.empty()) {
        recordFileFailure(refused.failure, FileFailure::Reason::NoOutputName);
        return refused;
    }
    if (outputIsInput(path, copy)) {
        recordFileFailure(refused.failure, FileFailure::Reason::OutputIsInput);
        return refused;
    }
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
        showMessage(owners.window,
                    "ERROR: Cannot delete temporary file. Maybe file used by another application.\n"
                    "WARNING: DECRYPTED FILE YET PRESENT ON COMPUTER!!",
                    kAppTitle, MB_ICONERROR);
    const FileOutcome decrypted = batch.decrypt(path, DecryptForView);
    if (!decrypted.succeeded())
        return decrypted;
    ProgressTarget& display = batch.job().display ? *batch.job().display : silentProgressTarget();
    display.hideDisplay();
    if (settleBeforeViewer)
        display.processEvents();
    if (decrypted.unchecked)
        showMessage(owners.window, UncheckedFiles::viewText(path), kAppTitle, MB_ICONWARNING);
    showViewCopy(owners.window, copy);
    if (const FileOutcome wiped = batch.wipe(copy); !wiped.succeeded())
        showMessage(owners.progress, notDeletedText(copy, wiped.failure), kAppTitle, MB_ICONERROR);
    return decrypted;
}

bool isWaitingForViewer() { return g_waitingForViewer; }

bool ConfirmView(QWidget* owner)
{
    return showMessage(owner,
                       "WARNING: Viewing a file means decrypting it temporarily into hard-disk and call "
                       "the associate viewer.\nSome traces of decrypted file can remain in memory.\n"
                       "It's recommended to decrypt the file manually and then to wipe it.\n\n"
                       " Do you still want to continue?",
                       kAppTitle, MB_ICONQUESTION | MB_YESNO)
           == IDYES;
}

} // namespace velk
