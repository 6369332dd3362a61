#include "ShellCommand.h"

#include "batch/CancelledFiles.h"
#include "batch/DecryptFailures.h"
#include "batch/SourceWipe.h"
#include "batch/ViewCopy.h"
#include "cipher/file/FileProcedures.h"
#include "config/Config.h"
#include "keys/Keys_Manag.h"
#include "keys/StoreMessages.h"
#include "platform/launch/Launcher.h"
#include "platform/progress/ProgressTarget.h"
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
    : m_files(selection)
    , m_owner(owner)
{
    installServices();
    m_keys = std::make_unique<TKManag_Form>();
    m_progress = std::make_unique<TProgressDlg>(TProgressDlg::Variant::ShellExtension);
    setProgressTarget(m_progress.get());
    setWipeMessageOwner(nullptr);
    setSelectionCount(m_files.size());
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

bool ShellCommand::raiseRunning()
{
    if (!g_running)
        return false;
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

void ShellCommand::EncryptSelection()
{
    if (!SelectCommandKey())
        return;
    std::vector<std::string> done;
    CancelledFiles cancelled;
    for (const std::string& path : m_files) {
        cancelled.startFile();
        const int result = EncryptOneFile(path);
        cancelled.noteResult(path, result);
        if (result == 0)
            done.push_back(path);
    }
    cancelled.report(m_progress.get());
    OfferSourceWipe(m_progress.get(), done, m_files.size());
}

void ShellCommand::WipeSelection()
{
    if (!ConfirmWipe(m_owner))
        return;
    if (m_files.empty())
        return;
    std::size_t failed = 0;
    for (const std::string& path : m_files)
        if (WipeOneFile(path) != 0)
            ++failed;
    ReportWipeResult(m_owner, failed);
}

void ShellCommand::DecryptSelection()
{
    if (!SelectCommandKey())
        return;
    std::vector<std::string> done;
    DecryptFailures failures;
    CancelledFiles cancelled;
    for (const std::string& path : m_files) {
        cancelled.startFile();
        const int result = DecryptOneFile(path, 0);
        cancelled.noteResult(path, result);
        if (result == 0)
            done.push_back(path);
        else
            failures.note(path);
    }
    failures.report(m_owner);
    cancelled.report(m_progress.get());
    OfferSourceWipe(m_progress.get(), done, m_files.size());
}

void ShellCommand::ViewSelection()
{
    if (!ConfirmView(m_owner))
        return;
    if (!SelectCommandKey())
        return;
    DecryptFailures failures;
    CancelledFiles cancelled;
    for (const std::string& path : m_files) {
        cancelled.startFile();
        const int result = ViewEncryptedFile({m_owner, m_progress.get()}, path, true);
        if (result != 0)
            failures.note(path);
        cancelled.noteResult(path, result);
    }
    failures.report(m_owner);
    cancelled.report(m_progress.get());
}

} // namespace velk::shellext
