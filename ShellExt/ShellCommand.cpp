#include "ShellCommand.h"

#include "batch/BackgroundWork.h"
#include "batch/CommandFlow.h"
#include "batch/SourceWipe.h"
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

// The command's files are worked on beside the windows, which stay live (the
// progress window repaints, Cancel answers) while this thread only waits.
template <typename Work> auto runBesideWindows(Work work)
{
    decltype(work()) result{};
    BackgroundWork worker;
    worker.start([&] { result = work(); });
    worker.waitForEnd();
    return result;
}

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
    return runBesideWindows([this] { return encryptSelection(m_files, owners()).complete(); });
}

bool ShellCommand::WipeSelection()
{
    if (!ConfirmWipe(m_owner))
        return false;
    if (m_files.empty())
        return true;
    return runBesideWindows([this] { return wipeSelection(m_files, owners()).complete(); });
}

bool ShellCommand::DecryptSelection()
{
    if (!SelectCommandKey())
        return false;
    return runBesideWindows([this] { return decryptSelection(m_files, owners()).complete(); });
}

bool ShellCommand::ViewSelection()
{
    if (!ConfirmView(m_owner))
        return false;
    if (!SelectCommandKey())
        return false;
    return runBesideWindows([this] { return viewSelection(m_files, owners()).complete(); });
}

CommandOwners ShellCommand::owners() const
{
    return {m_owner, m_progress.get()};
}

} // namespace velk::shellext
