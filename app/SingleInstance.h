#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QWidget;

namespace velk {

/// One running VELK per user. The first instance holds an exclusive lock on a file
/// named after the instance ("VELK-1.0-<login>") in the runtime folder and listens
/// on a local socket named after the mapping ("VELK-1.0-<login>-MAPPED"); a later
/// start finds the lock taken, asks the first instance over the socket to raise
/// and restore its main window, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance();
    ~SingleInstance() override;

    /// "VELK-1.0-<login>".
    static QString instanceName();
    /// "VELK-1.0-<login>-MAPPED".
    static QString channelName();

    /// Takes the instance lock. False when another instance holds it (or the lock
    /// file cannot be had).
    bool acquire();

    /// Asks the running instance to show its main window; false when it cannot be
    /// reached (it may still be starting).
    static bool raiseRunningInstance();

    /// Starts answering later starts by raising `window`. Only the lock holder may
    /// call this: it alone may remove a stale socket.
    bool serve(QWidget* window);

    /// Runs after each raise of the window given to serve(): a window that belongs
    /// in front of it (a running operation's) comes forward too.
    void setAfterRaise(std::function<void()> action);

private:
    void raiseWindow();

    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    QWidget* m_window = nullptr;
    std::function<void()> m_afterRaise;
};

/// The folder holding the instance lock and socket: $XDG_RUNTIME_DIR, else the
/// private temporary folder.
QString instanceFolder();

} // namespace velk
