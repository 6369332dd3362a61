#pragma once

#include <QApplication>

namespace velk {

class MessageBoxService;

/// The application object: shows an exception that escapes an event handler in a
/// message box, as the framework's standard exception display would, instead of
/// ending the program.
class VelkApplication : public QApplication {
public:
    VelkApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    /// The service that shows an escaped exception from now on (the program's
    /// session's); until then Qt's own message boxes.
    void setExceptionMessages(MessageBoxService& messages) { m_messages = &messages; }

private:
    MessageBoxService* m_messages;
};

} // namespace velk
