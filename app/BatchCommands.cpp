/*
 * Turns clicks in the main window into file operations and settings changes. Encrypt, decrypt,
 * wipe and view refuse while a viewer is open or an operation is under way, ask for files, and
 * hand a copy of the list to m_work, which runs the per-file calls beside the windows. The keys
 * and options dialogs block in exec() instead and save the settings once accepted. confirmExit is
 * the gate at the end: it saves the settings and clears the key only after every question has been
 * answered.
 */
#include "BatchCommands.h"

#include "config/Config.h"
#include "keys/Keys_Manag.h"
#include "keys/StoreMessages.h"
#include "platform/launch/HelpPage.h"
#include "Main.h"
#include "batch/CommandFlow.h"
#include "batch/SourceWipe.h"
#include "batch/ViewCopy.h"
#include "platform/ui/BringToFront.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace velk {
namespace {

constexpr const char* kAllFilesFilter = "All files (*.*)|*.*";
constexpr const char* kEncryptedFilter = "VELK Encoded File (*.velf)|*.velf";

} // namespace

BatchCommands::BatchCommands(const Windows& windows, Session& session)
    : m_windows(windows), m_session(session)
{
}

bool BatchCommands::bringOperationToFront() const
{
    // A wipe keeps the OK button as it was, so OK can hide the window while the
    // wipe still runs: a running operation counts as much as a visible window.
    // An open viewer does not: the window would only show the finished decryption.
    if (!m_windows.progress || (!m_windows.progress->isVisible() && !m_session.progress.ProgressBusy && !m_work.running()))
        return false;
    bringToFront(m_windows.progress);
    return true;
}

bool BatchCommands::keyLoaded() const
{
    // A KeyId of 0 means that no key is loaded, so a real key can't use 0 as its id.
    if (m_session.CurrentKey.KeyId != 0)
        return true;
    m_session.services.showMessage(m_windows.encryptButton,
                "Error, no key selected.\nSelect one or create it from the KEY MANAGEMENT menu.",
                kAppTitle, MB_ICONERROR);
    return false;
}

void BatchCommands::encrypt() { encryptOrDecrypt(true); }
void BatchCommands::decrypt() { encryptOrDecrypt(false); }

void BatchCommands::encryptOrDecrypt(bool encrypting)
{
    // The tests stop at the first that applies, so the user gets one response: the viewer refusal,
    // the raised progress window or the missing-key error.
    if (refuseWhileViewing(*m_session.services.messages, m_windows.main) || bringOperationToFront() || !keyLoaded())
        return;
    const std::vector<std::string> files = m_session.services.dialogs->openFiles(
        m_windows.main, encrypting ? "Encrypt files" : "Decrypt files",
        encrypting ? kAllFilesFilter : kEncryptedFilter);
    if (files.empty())
        return;
    // Both lambdas outlive this call, so they share the count on the heap. The work sets it and
    // the closing step adds it: 3 files encrypted raise FilesEncrypted by 3, while a decryption
    // leaves it at 0 and adds nothing.
    auto encrypted = std::make_shared<std::size_t>(0);
    const CommandOwners owners{m_windows.main, m_windows.progress};
    Session& session = m_session;
    m_work.start(
        session.services,
        [files, encrypting, encrypted, owners, &session](const Services& services) {
            if (encrypting)
                *encrypted = encryptSelection(files, owners, session, services).succeeded;
            else
                decryptSelection(files, owners, session, services);
        },
        // The settings belong to the window thread.
        [encrypted, &session] { session.Config.FilesEncrypted += static_cast<std::uint32_t>(*encrypted); });
}

void BatchCommands::wipe()
{
    if (refuseWhileViewing(*m_session.services.messages, m_windows.main) || bringOperationToFront())
        return;
    // Asked before the file dialog, so that a refusal ends the command at once. A wipe needs no
    // key, hence no keyLoaded() here.
    if (!ConfirmWipe(*m_session.services.messages, m_windows.main))
        return;
    const std::vector<std::string> files =
        m_session.services.dialogs->openFiles(m_windows.main, "Wipe files", kAllFilesFilter);
    if (files.empty())
        return;
    startOnFiles(files, wipeSelection);
}

void BatchCommands::view()
{
    // The question comes before the progress and key checks, so a user who agrees may still be
    // stopped by either.
    if (refuseWhileViewing(*m_session.services.messages, m_windows.main) || !ConfirmView(*m_session.services.messages, m_windows.main))
        return;
    if (bringOperationToFront() || !keyLoaded())
        return;
    const std::vector<std::string> files =
        m_session.services.dialogs->openFiles(m_windows.main, "View file", kEncryptedFilter);
    if (files.empty())
        return;
    startOnFiles(files, viewSelection);
}

void BatchCommands::startOnFiles(const std::vector<std::string>& files, SelectionCommand command)
{
    const CommandOwners owners{m_windows.main, m_windows.progress};
    Session& session = m_session;
    // The list and owners are captured by value because this function returns while the work runs;
    // the session is captured by reference and must outlive it.
    m_work.start(session.services, [files, owners, &session, command](const Services& services) {
        command(files, owners, session, services);
    });
}

bool BatchCommands::chooseKey()
{
    if (refuseWhileViewing(*m_session.services.messages, m_windows.main) || bringOperationToFront() || !m_windows.keys)
        return false;
    // The window is reused, so it gets the current settings anew before each showing.
    m_windows.keys->setSettings(keysWindowSettingsFrom(m_session.Config));
    const bool chosen = m_windows.keys->exec() == QDialog::Accepted;
    // Copied back before the result is tested, so that a counter that moved on in the window is
    // kept even when no key was chosen.
    m_session.Config.KeyIdCounter = m_windows.keys->settings().keyIdCounter;
    if (!chosen)
        return false;
    useChosenKey(m_session, m_windows.keys->chosenKey(), m_windows.keys->chosenKeysPath());
    // Stored at once, as Options' Save does, so that the file-manager entries and
    // velk-cli use the key from now on; the exit writes it again.
    SaveConfigShowingError(m_session, m_windows.optionsButton);
    return true;
}

void BatchCommands::options()
{
    if (refuseWhileViewing(*m_session.services.messages, m_windows.main) || bringOperationToFront() || !m_windows.options)
        return;
    if (m_windows.options->exec() == QDialog::Accepted)
        SaveConfigShowingError(m_session, m_windows.optionsButton);
}

void BatchCommands::help()
{
    OpenHelpPage(m_session.services.helpPage(), kHelpIndexPage, m_windows.main);
}

void BatchCommands::about()
{
    if (m_windows.about)
        m_windows.about->exec();
}

void BatchCommands::openAuthorMail()
{
    m_session.services.launcher->openUri(kAuthorMail);
}

bool BatchCommands::confirmExit()
{
    // The running operation still needs CurrentKey, and an open viewer its copy:
    // let them finish first.
    if (refuseWhileViewing(*m_session.services.messages, m_windows.main))
        return false;
    if ((m_session.progress.ProgressBusy || m_work.running()) && m_windows.progress) {
        bringToFront(m_windows.progress);
        return false;
    }
    // The keys window may hold keys that are in no file yet: they stay unless the
    // user lets them go.
    TKManag_Form* keys = m_windows.keys;
    const bool keysOpen = keys && keys->isVisible();
    if (keysOpen && !keys->confirmDiscardChanges()) {
        bringToFront(keys);
        return false;
    }
    // MB_DEFBUTTON2 makes No the default, so a stray Enter keeps the program open.
    if (m_session.services.showMessage(m_windows.main, "Are you sure you want to exit?", kAppTitle,
                    MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    if (keysOpen) {
        // If chooseKey opened the window, its exec() is still waiting and would copy the counter
        // only after the save below. Rejected then makes that chooseKey return false.
        m_session.Config.KeyIdCounter = keys->settings().keyIdCounter;
        keys->done(QDialog::Rejected);
    }
    // Saved while the key is still loaded; clearing comes last, when nothing can call off the exit
    // any more.
    SaveConfigOnExitShowingError(m_session, m_windows.optionsButton);
    ClearCurrentKey(m_session);
    return true;
}

} // namespace velk
