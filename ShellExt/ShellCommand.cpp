/*
 * Carries one menu command from the user's confirmation or key choice to the end of its file work.
 * The constructor ties session and windows together; each command method then asks its questions
 * on the calling thread and hands a batch function to runBesideWindows, which starts it on a
 * worker and waits. g_running points to the progress window while the command object lives, which
 * is how raiseRunning notices a command already under way.
 */
#include "ShellCommand.h"

#include "batch/BackgroundWork.h"
#include "batch/CommandFlow.h"
#include "batch/SourceWipe.h"
#include "batch/ViewCopy.h"
#include "keys/Keys_Manag.h"
#include "keys/StoreMessages.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/signals/StopSignals.h"
#include "platform/ui/HostServices.h"
#include "platform/ui/QtServices.h"
#include "progress/Progress_Dlg.h"

#include <cstdio>
#include <dlfcn.h>

namespace velk::shellext {
namespace {

// The progress window of the command under way, if any (commands run one at a time).
TProgressDlg* g_running = nullptr;

} // namespace

Services ShellCommand::commandServices()
{
    // Starts from the module's Qt services and replaces them one by one, so a host that supplies
    // only messages still gets the module's dialogs and launcher.
    Services services = Services::ofWindows(qtServices());
    // Looked up at run time, so the module also loads into a host that does not define the symbol.
    const auto hook = reinterpret_cast<HostServicesHook>(dlsym(RTLD_DEFAULT, kHostServicesSymbol));
    if (!hook)
        return services;
    if (const VelkHostServices* host = hook()) {
        if (host->messages)
            services.messages = host->messages;
        if (host->dialogs)
            services.dialogs = host->dialogs;
        if (host->launcher)
            services.launcher = host->launcher;
    }
    return services;
}

ShellCommand::ShellCommand(const std::vector<std::string>& selection, QWidget* owner)
    : m_stopSignals(std::make_unique<ScopedStopSignalHandlers>())
    , m_session(commandServices())
    , m_files(selection)
    , m_owner(owner)
{
    m_keys = std::make_unique<TKManag_Form>(m_session.services);
    // The progress window is built on the session, and only then can the session's display point
    // to it; hence the two steps.
    m_progress = std::make_unique<TProgressDlg>(TProgressDlg::Variant::ShellExtension, m_session);
    m_session.services.display = m_progress.get();
    g_running = m_progress.get();
}

ShellCommand::~ShellCommand()
{
    g_running = nullptr;
    // The display is redirected before the progress window is destroyed, so the session never
    // refers to a freed window.
    m_session.services.display = &silentProgressTarget();
    // A key chosen here lasts for this one command.
    ClearCurrentKey(m_session);
    m_progress.reset();
    m_keys.reset();
}

bool ShellCommand::raiseRunning(QWidget* owner)
{
    if (!g_running)
        return false;
    if (refuseWhileViewing(*commandServices().messages, owner))
        return true;
    g_running->show();
    g_running->raise();
    g_running->activateWindow();
    return true;
}

bool ShellCommand::SelectCommandKey()
{
    ClearCurrentKey(m_session);
    LoadConfigShowingProblems(m_session, m_owner);
    m_keys->setSettings(keysWindowSettingsFrom(m_session.Config));
    const bool chosen = m_keys->exec() == QDialog::Accepted;
    // Copied back even when the window was cancelled, so a counter changed there is not lost to
    // the session.
    m_session.Config.KeyIdCounter = m_keys->settings().keyIdCounter;
    if (chosen)
        useChosenKey(m_session, m_keys->chosenKey(), m_keys->chosenKeysPath());
    return chosen;
}

bool ShellCommand::EncryptSelection()
{
    if (!SelectCommandKey())
        return false;
    return runBesideWindows(encryptSelection);
}

bool ShellCommand::WipeSelection()
{
    if (!ConfirmWipe(*m_session.services.messages, m_owner))
        return false;
    // A confirmed wipe of an empty selection counts as complete, without starting a worker.
    if (m_files.empty())
        return true;
    return runBesideWindows(wipeSelection);
}

bool ShellCommand::DecryptSelection()
{
    if (!SelectCommandKey())
        return false;
    return runBesideWindows(decryptSelection);
}

bool ShellCommand::ViewSelection()
{
    // Asked before the key, so a user who declines never sees the keys window.
    if (!ConfirmView(*m_session.services.messages, m_owner))
        return false;
    if (!SelectCommandKey())
        return false;
    return runBesideWindows(viewSelection);
}

bool ShellCommand::runBesideWindows(SelectionCommand command)
{
    bool complete = false;
    BackgroundWork worker;
    // The worker's lambda captures this frame by reference and writes complete; the frame must
    // therefore stay until waitForEnd returns, and complete is read only after that.
    worker.start(m_session.services, [&](const Services& services) {
        complete = command(m_files, owners(), m_session, services).complete();
    });
    worker.waitForEnd();
    return complete;
}

CommandOwners ShellCommand::owners() const
{
    return {m_owner, m_progress.get()};
}

} // namespace velk::shellext
