#include "ShellCommand.h"

#include "batch/CancelledFiles.h"
#include "batch/DecryptFailures.h"
#include "batch/FileBatch.h"
#include "batch/OneFileProcedures.h"
#include "batch/SourceWipe.h"
#include "batch/UncheckedFiles.h"
#include "batch/ViewCopy.h"
#include "config/Config.h"
#include "keys/Keys_Manag.h"
#include "keys/StoreMessages.h"
#include "platform/launch/Launcher.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/signals/StopSignals.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/HostServices.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtServices.h"
#include "progress/Progress_Dlg.h"

#include <cstdio>
#include <dlfcn.h>

namespace velk::shellext {
namespace {

// The progress window of the command under way, if any (commands run one at a time).
TProgressDlg* g_running = nullptr;

} // namespace

void ShellCommand::installServices()
{
    installQtServices();
    setLaunchService(nullptr);
    const auto hook = reinterpret_cast<HostServicesHook>(dlsym(RTLD_DEFAULT, kHostServicesSymbol));
    if (!hook)
        return;
    if (const VelkHostServices* host = hook()) {
        if (host->messages)
            setMessageBoxService(host->messages);
        if (host->dialogs)
            setFileDialogService(host->dialogs);
        if (host->launcher)
            setLaunchService(host->launcher);
    }
}

ShellCommand::ShellCommand(const std::vector<std::string>& selection, QWidget* owner)
    : m_stopSignals(std::make_unique<ScopedStopSignalHandlers>())
    , m_files(selection)
    , m_owner(owner)
{
    installServices();
    m_keys = std::make_unique<TKManag_Form>();
    m_progress = std::make_unique<TProgressDlg>(TProgressDlg::Variant::ShellExtension);
    setProgressTarget(m_progress.get());
    g_running = m_progress.get();
}

ShellCommand::~ShellCommand()
{
    g_running = nullptr;
    setProgressTarget(nullptr);
    // A key chosen here lasts for this one command.
    ClearCurrentKey();
    m_progress.reset();
    m_keys.reset();
}

bool ShellCommand::raiseRunning(QWidget* owner)
{
    if (!g_running)
        return false;
    if (refuseWhileViewing(owner))
        return true;
    g_running->show();
    g_running->raise();
    g_running->activateWindow();
    return true;
}

bool ShellCommand::SelectCommandKey()
{
    ClearCurrentKey();
    LoadConfigShowingProblems(Config, m_owner);
    m_keys->setSettings(keysWindowSettingsFrom(Config));
    const bool chosen = m_keys->exec() == QDialog::Accepted;
    Config.KeyIdCounter = m_keys->settings().keyIdCounter;
    if (chosen)
        useChosenKey(m_keys->chosenKey(), m_keys->chosenKeysPath());
    return chosen;
}

bool ShellCommand::EncryptSelection()
{
    if (!SelectCommandKey())
        return false;
    FileBatch batch(sharedFileJob(m_files.size()), currentFileKey());
    batch.run(m_files, [&batch](const std::string& path) { return batch.encrypt(path); });
    if (batch.stopped())
        return false;
    CancelledFiles(batch.cancelled()).report(m_progress.get());
    const bool originalsWiped =
        OfferSourceWipe(m_progress.get(), batch.job(), batch.succeeded(), m_files.size());
    return batch.failedCount() == 0 && originalsWiped;
}

bool ShellCommand::WipeSelection()
{
    if (!ConfirmWipe(m_owner))
        return false;
    if (m_files.empty())
        return true;
    FileBatch batch(sharedFileJob(m_files.size()));
    batch.run(m_files, [&batch](const std::string& path) { return batch.wipe(path); });
    if (batch.stopped())
        return false;
    ReportWipeResult(m_owner, batch);
    return batch.failedCount() == 0;
}

bool ShellCommand::DecryptSelection()
{
    if (!SelectCommandKey())
        return false;
    FileBatch batch(sharedFileJob(m_files.size()), currentFileKey());
    DecryptFailures failures;
    batch.run(
        m_files, [&batch](const std::string& path) { return batch.decrypt(path, DecryptBeside); },
        [&failures](const std::string& path, const FileOutcome& outcome) {
            if (!outcome.succeeded())
                failures.note(path, outcome.failure);
        });
    if (batch.stopped())
        return false;
    failures.report(m_owner);
    UncheckedFiles(batch.unchecked()).report(m_owner);
    CancelledFiles(batch.cancelled()).report(m_progress.get());
    const bool originalsWiped =
        OfferSourceWipe(m_progress.get(), batch.job(), batch.provenSucceeded(), m_files.size());
    return batch.failedCount() == 0 && originalsWiped;
}

bool ShellCommand::ViewSelection()
{
    if (!ConfirmView(m_owner))
        return false;
    if (!SelectCommandKey())
        return false;
    FileBatch batch(sharedFileJob(m_files.size()), currentFileKey());
    DecryptFailures failures;
    bool copyLeft = false;
    batch.run(
        m_files,
        [&](const std::string& path) {
            return ViewEncryptedFile({m_owner, m_progress.get()}, batch, path, true, &copyLeft);
        },
        [&failures](const std::string& path, const FileOutcome& outcome) {
            if (!outcome.succeeded())
                failures.note(path, outcome.failure);
        });
    if (batch.stopped())
        return false;
    failures.report(m_owner);
    CancelledFiles(batch.cancelled()).report(m_progress.get());
    return batch.failedCount() == 0 && !copyLeft;
}

} // namespace velk::shellext
