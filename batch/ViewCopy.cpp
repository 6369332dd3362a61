#include "ViewCopy.h"

#include "FileBatch.h"
#include "SourceWipe.h"
#include "UncheckedFiles.h"

#include "platform/files/ViewCopyFolder.h"
#include "platform/progress/ProgressTarget.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>

namespace velk {
namespace {

// A view runs on the thread of the work; the windows ask about it on theirs.
std::atomic<bool> g_waitingForViewer{false};
std::mutex g_viewedMutex;
std::string g_fileBeingViewed;

void setFileBeingViewed(const std::string& path)
{
    const std::lock_guard lock(g_viewedMutex);
    g_fileBeingViewed = path;
}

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
    explicit ViewingFile(const std::string& path) { setFileBeingViewed(path); }
    ~ViewingFile() { setFileBeingViewed({}); }
    ViewingFile(const ViewingFile&) = delete;
    ViewingFile& operator=(const ViewingFile&) = delete;
};

void showViewCopy(const Services& services, QWidget* owner, const std::string& copy)
{
    LaunchService& launcher = *services.launcher;
    QElapsedTimer clock;
    clock.start();
    LaunchResult launched = launcher.launchDocument(copy);
    if (launched.status == LaunchStatus::NoAssociation) {
        launched = launcher.launchWithTextEditor(copy);
        if (launched.status != LaunchStatus::Ok) {
            services.showMessage(owner, "ERROR: Cannot execute/open file or associated application",
                        kAppTitle, MB_ICONERROR);
            return;
        }
    } else if (launched.status != LaunchStatus::Ok) {
        services.showMessage(owner, "ERROR: Cannot execute/open file. ", kAppTitle, MB_ICONERROR);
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
        services.showMessage(owner,
                    "The file is open in another program.\nClose this message when you have finished "
                    "viewing it; the decrypted copy will then be wiped.",
                    kAppTitle, MB_ICONINFORMATION);
}

} // namespace

FileOutcome ViewEncryptedFile(const ViewOwners& owners, const FileBatch& batch, const std::string& path,
                              bool* copyLeft)
{
    FileOutcome refused;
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
    const Destination destination{copy, true, true};
    const FileOutcome decrypted = decryptFile(path, destination, batch.key(), batch.job());
    if (!decrypted.succeeded())
        return decrypted;
    const ViewingFile viewing(path);
    const Services& services = batch.services();
    ProgressTarget& display = batch.job().display ? *batch.job().display : silentProgressTarget();
    display.hideDisplay();
    if (decrypted.unchecked)
        services.showMessage(owners.window, UncheckedFiles::viewText(path), kAppTitle, MB_ICONWARNING);
    showViewCopy(services, owners.window, copy);
    if (const FileOutcome wiped = batch.wipe(copy); !wiped.succeeded()) {
        services.showMessage(owners.progress, notDeletedText(copy, wiped.failure), kAppTitle, MB_ICONERROR);
        if (copyLeft)
            *copyLeft = true;
    }
    return decrypted;
}

bool isWaitingForViewer() { return g_waitingForViewer; }

std::string fileBeingViewed()
{
    const std::lock_guard lock(g_viewedMutex);
    return g_fileBeingViewed;
}

bool refuseWhileViewing(MessageBoxService& messages, QWidget* owner)
{
    const std::string viewed = fileBeingViewed();
    if (viewed.empty())
        return false;
    messages.show(owner,
                formatWithPath("The file\n%s\nis open in a viewer. Close that viewer first: VELK "
                               "then wipes its decrypted copy, and starts nothing else until then.",
                               viewed),
                kAppTitle, MB_ICONWARNING);
    return true;
}

bool ConfirmView(MessageBoxService& messages, QWidget* owner)
{
    return messages.show(owner,
                       "WARNING: Viewing a file means decrypting it temporarily into hard-disk and call "
                       "the associate viewer.\nSome traces of decrypted file can remain in memory.\n"
                       "It's recommended to decrypt the file manually and then to wipe it.\n\n"
                       " Do you still want to continue?",
                       kAppTitle, MB_ICONQUESTION | MB_YESNO)
           == IDYES;
}

} // namespace velk
