#pragma once

#include <QApplication>

namespace velk {

/// The application object: shows an exception that escapes an event handler in a
/// message box, as the framework's standard exception display would, instead of
/// ending the program.
class VelkApplication : public QApplication {
public:
    VelkApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace velk
