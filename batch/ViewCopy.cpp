#include "ViewCopy.h"

#include "FileBatch.h"
#include "SourceWipe.h"
#include "UncheckedFiles.h"

#include "platform/files/ViewCopyFolder.h"
#include "platform/launch/Launcher.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/ui/MessageBox.h"

#include <QElapsedTimer>

namespace velk {
namespace {

bool g_waitingForViewer = false;
std::string g_fileBeingViewed;

// Marks the wait for a viewer for as long as it lasts, however it ends.
class ViewerWait {
public:
    ViewerWait() { g_waitingForViewer = true; }
    ~ViewerWait() { g_waitingForViewer = false; }
    ViewerWait(const ViewerWait&) = delete;
    ViewerWait& operator=(const ViewerWait&) = delete;
};

// Names the file being viewed from the moment its copy exists until it is wiped.
class ViewingFile {
public:
    explicit ViewingFile(const std::string& path) { g_fileBeingViewed = path; }
    ~ViewingFile() { g_fileBeingViewed.clear(); }
    ViewingFile(const ViewingFile&) = delete;
    ViewingFile& operator=(const ViewingFile&) = delete;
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
                              bool settleBeforeViewer, bool* copyLeft)
{
    FileOutcome refused;
    refused.result = 1;
    // A folder of its own: another View of a file of the same name never meets
    // this copy, and a start of any VELK program meanwhile leaves it alone.
    const ViewCopyFolder folder;
    if (folder.path().empty()) {
        recordSystemFailure(refused.failure, folder.error());
        return refused;
    }
    const std::string copy = ViewTempPath(path, folder.path());
    if (copy.empty()) {
        recordFileFailure(refused.failure, FileFailure::Reason::NoOutputName);
        return refused;
    }
    FileJob job = batch.job();
    job.mode = DecryptForView;
    job.viewFolder = folder.path();
    const FileOutcome decrypted = decryptFile(path, batch.key(), job);
    if (!decrypted.succeeded())
        return decrypted;
    const ViewingFile viewing(path);
    ProgressTarget& display = batch.job().display ? *batch.job().display : silentProgressTarget();
    display.hideDisplay();
    if (settleBeforeViewer)
        display.processEvents();
    if (decrypted.unchecked)
        showMessage(owners.window, UncheckedFiles::viewText(path), kAppTitle, MB_ICONWARNING);
    showViewCopy(owners.window, copy);
    if (const FileOutcome wiped = batch.wipe(copy); !wiped.succeeded()) {
        showMessage(owners.progress, notDeletedText(copy, wiped.failure), kAppTitle, MB_ICONERROR);
        if (copyLeft)
            *copyLeft = true;
    }
    return decrypted;
}

bool isWaitingForViewer() { return g_waitingForViewer; }

const std::string& fileBeingViewed() { return g_fileBeingViewed; }

bool refuseWhileViewing(QWidget* owner)
{
    if (g_fileBeingViewed.empty())
        return false;
    showMessage(owner,
                formatWithPath("The file\n%s\nis open in a viewer. Close that viewer first: VELK "
                               "then wipes its decrypted copy, and starts nothing else until then.",
                               g_fileBeingViewed),
                kAppTitle, MB_ICONWARNING);
    return true;
}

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
