#pragma once

#include <string>

class QWidget;

namespace velk {

/// Icon and button flags of a message box; the values are the ones Windows uses.
enum MessageStyle : unsigned {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    /// The second button (No of Yes/No) is the default: Enter answers No.
    MB_DEFBUTTON2 = 0x100,
};

/// The button a message box was closed with.
enum MessageAnswer : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

/// The one way every message of VELK reaches the user. The owner is only passed
/// through (the engine never touches it); null means a box without owner window.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    /// Shows a modal box and returns the answer (IDOK for boxes without a question).
    virtual int show(QWidget* owner, const std::string& text, const std::string& caption,
                     unsigned style) = 0;
};

/// The fallback of programs without windows: prints to standard error and
/// answers every question No.
MessageBoxService& consoleMessageBox();

/// The application title, caption of most messages.
inline constexpr const char* kAppTitle = "VELK";

} // namespace velk
