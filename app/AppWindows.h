#pragma once

#include <memory>

class TAboutBox;
class TKManag_Form;
class TOptions_Form;
class TProgressDlg;

namespace velk {

class BatchCommands;
class Session;
class TForm1;

/// Every window of the main program, each created once and reused for the whole
/// run: the main window first, the others afterwards in a fixed order.
class AppWindows {
public:
    /// Creates the main window (its creation handler shows the loaded key) for
    /// `session`, which every window then works on and which must outlive them.
    explicit AppWindows(Session& session);
    ~AppWindows();

    /// Creates, hidden, the keys window (with its two new-key dialogs), the
    /// progress window, the options window and the about box, in that order, and
    /// connects the main window's commands to them. The progress window becomes
    /// the session's progress display.
    void createOthers();

    TForm1* main() const { return m_main.get(); }
    TProgressDlg* progress() const { return m_progress.get(); }
    TKManag_Form* keys() const { return m_keys.get(); }
    TOptions_Form* options() const { return m_options.get(); }
    TAboutBox* about() const { return m_about.get(); }
    BatchCommands* commands() const { return m_commands.get(); }

private:
    Session& m_session;
    std::unique_ptr<TForm1> m_main;
    std::unique_ptr<TKManag_Form> m_keys;
    std::unique_ptr<TProgressDlg> m_progress;
    std::unique_ptr<TOptions_Form> m_options;
    std::unique_ptr<TAboutBox> m_about;
    std::unique_ptr<BatchCommands> m_commands;
};

} // namespace velk
