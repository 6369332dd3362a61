#pragma once

#include "session/Services.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;

namespace velk {

/// Runs a command's work on a thread of its own, so that the windows stay live
/// while it runs: About, Help or any message box can be open meanwhile and the
/// work goes on. The work gets the window thread's services with two of them
/// carried over: the messages it shows are handed to the window thread, which
/// shows them as usual while the work waits for the answer, and the progress
/// display is reached through queued calls (QueuedProgressTarget.h). The cursor,
/// the file dialogs and the help viewer are the window thread's alone: on the
/// thread of work they do nothing (dialogs cancel, no viewer). One piece of work
/// at a time.
class BackgroundWork final : public QObject {
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    /// Waits for work still running (it ends at its next file on a stop signal).
    ~BackgroundWork() override;

    /// The services of the thread of work, given to it by start().
    using Work = std::function<void(const Services& services)>;

    /// Starts `work` unless some is running (false then), with `services` (the
    /// window thread's) carried over to its thread. `finished` runs on this
    /// object's thread once the work has ended.
    bool start(const Services& services, Work work, std::function<void()> finished = {});
    /// Whether work has been started and its end not yet been handled.
    bool running() const { return m_thread != nullptr; }
    /// Lets events run until the work has ended and `finished` has run.
    void waitForEnd();

private:
    void collectThread();

    QThread* m_thread = nullptr;
    unsigned m_generation = 0; ///< which work a late notice of an end belongs to
    std::function<void()> m_finished;
};

} // namespace velk
