#include "BatchCommands.h"

#include "config/Config.h"
#include "platform/launch/HelpPage.h"
#include "Main.h"
#include "cipher/file/FileProcedures.h"
#include "platform/launch/Launcher.h"
#include "platform/progress/ProgressState.h"
#include "platform/ui/BringToFront.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace velk {
namespace {

constexpr const char* kAllFilesFilter = "All files (*.*)|*.*";
constexpr const char* kEncryptedFilter = "VELK Encoded File (*.velf)|*.velf";

std::string printf1(const char* format, const std::string& value)
{
    const int n = std::snprintf(nullptr, 0, format, value.c_str());
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, value.c_str());
    return out;
}

std::string counts(const char* format, std::size_t a, std::size_t b)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(a), static_cast<int>(b));
    return buffer;
}

} // namespace

BatchCommands::BatchCommands(const Windows& windows)
    : m_windows(windows)
{
}

bool BatchCommands::bringOperationToFront() const
{
    // A wipe keeps the OK button as it was, so OK can hide the window while the
    // wipe still runs: a running operation counts as much as a visible window.
    if (!m_windows.progress || (!m_windows.progress->isVisible() && !ProgressBusy))
        return false;
    bringToFront(m_windows.progress);
    return true;
}

bool BatchCommands::keyLoaded() const
{
    if (CurrentKey.KeyId != 0)
        return true;
    showMessage(m_windows.encryptButton,
                "Error, no key selected.\nSelect one or create it from the KEY MANAGEMENT menu.",
                kAppTitle, MB_ICONERROR);
    return false;
}

void BatchCommands::encrypt() { encryptOrDecrypt(true); }
void BatchCommands::decrypt() { encryptOrDecrypt(false); }

void BatchCommands::encryptOrDecrypt(bool encrypting)
{
    if (bringOperationToFront() || !keyLoaded())
        return;
    const std::vector<std::string> files = fileDialogService().openFiles(
        m_windows.main, encrypting ? kAllFilesFilter : kEncryptedFilter);
    if (files.empty())
        return;
    setSelectionCount(files.size());
    std::vector<std::string> done;
    for (const std::string& path : files) {
        const int result = encrypting ? EncryptOneFile(path) : DecryptOneFile(path, 0);
        if (result != 0)
            continue;
        if (encrypting)
            ++Config.FilesEncrypted;
        done.push_back(path);
    }
    offerSourceWipe(done, files.size());
}

void BatchCommands::offerSourceWipe(const std::vector<std::string>& done, std::size_t selected)
{
    if (done.empty())
        return;
    QWidget* owner = m_windows.progress;
    const std::string question = counts(
        "Operation completed: WIPE (DELETE) original of successfully (%d\\%d) encrypted files?\n",
        done.size(), selected);
    // A key press meant for the finished operation must not destroy the originals.
    if (showMessage(owner, question, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    std::size_t wiped = 0;
    for (const std::string& path : done) {
        if (WipeOneFile(path) == 0) {
            ++wiped;
            continue;
        }
        showMessage(owner,
                    printf1("ERROR: File\n%s\n not deleted! Maybe file used by another application.", path),
                    kAppTitle, MB_ICONERROR);
    }
    showMessage(owner, counts("Operation completed: %d\\%d files wiped.", wiped, done.size()),
                kAppTitle, MB_ICONINFORMATION);
}

void BatchCommands::wipe()
{
    if (bringOperationToFront())
        return;
    if (showMessage(m_windows.main,
                    "WARNING: This operation is NOT reversible and it will destroy ALL data in "
                    "selected files. Continue?",
                    kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    const std::vector<std::string> files = fileDialogService().openFiles(m_windows.main, kAllFilesFilter);
    if (files.empty())
        return;
    setSelectionCount(files.size());
    std::size_t failed = 0;
    for (const std::string& path : files)
        if (WipeOneFile(path) != 0)
            ++failed;
    if (failed == 0) {
        showMessage(m_windows.main, "SUCCESS. All files wiped.", kAppTitle, MB_ICONINFORMATION);
    } else {
        char text[200];
        std::snprintf(text, sizeof text,
                      "WARNING: %d files not wiped. Maybe they are currently used by another application.",
                      static_cast<int>(failed));
        showMessage(m_windows.main, text, kAppTitle, MB_ICONWARNING);
    }
}

void BatchCommands::view()
{
    if (showMessage(m_windows.main,
                    "WARNING: Viewing a file means decrypting it temporarily into hard-disk and call "
                    "the associate viewer.\nSome traces of decrypted file can remain in memory.\n"
                    "It's recommended to decrypt the file manually and then to wipe it.\n\n"
                    " Do you still want to continue?",
                    kAppTitle, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    if (bringOperationToFront() || !keyLoaded())
        return;
    const std::vector<std::string> files = fileDialogService().openFiles(m_windows.main, kEncryptedFilter);
    if (files.empty())
        return;
    setSelectionCount(files.size());
    for (const std::string& path : files)
        viewOneFile(path);
}

void BatchCommands::viewOneFile(const std::string& path)
{
    const std::string copy = ViewTempPath(path);
    if (copy.empty())
        return;
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
        showMessage(m_windows.main,
                    "ERROR: Cannot delete temporary file. Maybe file used by another application.\n"
                    "WARNING: DECRYPTED FILE YET PRESENT ON COMPUTER!!",
                    kAppTitle, MB_ICONERROR);
    if (DecryptOneFile(path, 1) != 0)
        return;
    if (m_windows.progress)
        m_windows.progress->hide();
    showViewCopy(copy);
    if (WipeOneFile(copy) != 0)
        showMessage(m_windows.progress,
                    printf1("ERROR: File\n%s\n not deleted! Maybe file used by another application.", copy),
                    kAppTitle, MB_ICONERROR);
}

void BatchCommands::showViewCopy(const std::string& copy)
{
    LaunchService& launcher = launchService();
    QElapsedTimer clock;
    clock.start();
    LaunchResult launched = launcher.launchDocument(copy);
    if (launched.status == LaunchStatus::NoAssociation) {
        launched = launcher.launchWithTextEditor(copy);
        if (launched.status != LaunchStatus::Ok) {
            showMessage(m_windows.main, "ERROR: Cannot execute/open file or associated application",
                        kAppTitle, MB_ICONERROR);
            return;
        }
    } else if (launched.status != LaunchStatus::Ok) {
        showMessage(m_windows.main, "ERROR: Cannot execute/open file. ", kAppTitle, MB_ICONERROR);
        return;
    }
    if (launched.pid)
        launcher.waitForProcess(*launched.pid);
    // Many viewers hand the document to a copy of themselves that is already
    // running and end at once, or start over D-Bus with no process to wait for.
    // Wiping then would destroy the copy before it was ever shown.
    if (!launched.pid || clock.elapsed() < kViewerTrustMs)
        showMessage(m_windows.main,
                    "The file is open in another program.\nClose this message when you have finished "
                    "viewing it; the decrypted copy will then be wiped.",
                    kAppTitle, MB_ICONINFORMATION);
}

bool BatchCommands::chooseKey()
{
    if (bringOperationToFront() || !m_windows.keys)
        return false;
    return m_windows.keys->exec() == QDialog::Accepted;
}

void BatchCommands::options()
{
    if (bringOperationToFront() || !m_windows.options)
        return;
    if (m_windows.options->exec() == QDialog::Accepted)
        SaveConfig(Config, m_windows.optionsButton);
}

void BatchCommands::help()
{
    OpenHelpPage("help/index.htm", m_windows.main);
}

void BatchCommands::about()
{
    if (m_windows.about)
        m_windows.about->exec();
}

void BatchCommands::openAuthorMail()
{
    launchService().openUri(kAuthorMail);
}

bool BatchCommands::confirmExit()
{
    // The running operation still needs CurrentKey: let it finish first.
    if (ProgressBusy && m_windows.progress) {
        bringToFront(m_windows.progress);
        return false;
    }
    if (showMessage(m_windows.main, "Are you sure you want to exit?", kAppTitle,
                    MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    SaveConfig(Config, m_windows.optionsButton);
    ClearCurrentKey();
    return true;
}

} // namespace velk
