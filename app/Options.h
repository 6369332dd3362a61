#pragma once

#include "session/Session.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;

/// The options window: edits copies of the key identifier counter, the default
/// algorithm and the default keys file, shows the number of files encrypted, and
/// switches the shell integration on and off. The session's Config changes only on "Save"
/// (Accepted); writing it to the registry is the caller's business. No title-bar
/// buttons: it closes with "Save", "Cancel" or Escape.
class TOptions_Form : public QDialog {
    Q_OBJECT
public:
    /// Edits the settings of `session` (which must outlive the window) and asks
    /// through its services.
    explicit TOptions_Form(velk::Session& session, QWidget* parent = nullptr);

    /// The main program's path written into the shell-integration entries;
    /// velk::programFile() unless set (tests point it elsewhere).
    void setExecutablePath(const std::string& path) { m_executablePath = path; }

    /// Fills every control from the session's Config and the check box from the registry.
    void FormShow();
    void Browse_ButtClick();
    /// Asks the warning question; Yes shows the counter as "0" until Save or Cancel.
    void Reset_ID_ButtClick();
    /// Stores the controls into the session's Config, registers or unregisters the shell
    /// integration and closes with OK. A keys path too long for its record field
    /// is refused with a message and the window stays open.
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    velk::Session& m_session;
    std::string m_executablePath;

    QLabel* Curr_ID = nullptr;
    QPushButton* Reset_ID_Butt = nullptr;
    QLabel* Num_Files = nullptr;
    QRadioButton* D_DES = nullptr;
    QRadioButton* D_3DES = nullptr;
    QLineEdit* Key_Path = nullptr;
    QPushButton* Browse_Butt = nullptr;
    QCheckBox* ShellInt_Check = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
