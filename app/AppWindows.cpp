/*
 * Builds the program's windows in two steps: the constructor makes the main window alone, and
 * createOthers makes the rest and wires them to it. The commands object comes last because it
 * takes pointers to the windows made before it.
 */
#include "AppWindows.h"

#include "BatchCommands.h"
#include "Main.h"
#include "Options.h"
#include "progress/Progress_Dlg.h"
#include "about.h"
#include "keys/Keys_Manag.h"
#include "session/Session.h"

namespace velk {

AppWindows::AppWindows(Session& session)
    : m_session(session), m_main(std::make_unique<TForm1>(session))
{
}

AppWindows::~AppWindows()
{
    // The session outlives this object, so it must stop pointing at the progress window before the
    // members are destroyed.
    m_session.services.display = &silentProgressTarget();
}

void AppWindows::createOthers()
{
    m_keys = std::make_unique<TKManag_Form>(m_session.services, m_main.get());
    m_progress = std::make_unique<TProgressDlg>(TProgressDlg::Variant::MainProgram, m_session);
    m_progress->attachProgressTimer(m_main->progressTimer());
    m_options = std::make_unique<TOptions_Form>(m_session, m_main.get());
    m_about = std::make_unique<TAboutBox>(*m_session.services.launcher, m_main.get());

    m_session.services.display = m_progress.get();

    BatchCommands::Windows windows;
    windows.main = m_main.get();
    windows.encryptButton = m_main->encryptButton();
    windows.optionsButton = m_main->optionsButton();
    windows.progress = m_progress.get();
    windows.keys = m_keys.get();
    windows.options = m_options.get();
    windows.about = m_about.get();
    m_commands = std::make_unique<BatchCommands>(windows, m_session);
    m_main->setCommands(m_commands.get());
}

} // namespace velk
