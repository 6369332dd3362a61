#pragma once

#include <signal.h>

namespace velk {

/// SIGTERM, SIGHUP and SIGINT end the work the way Cancel does instead of killing
/// the process in the middle of a file: the handler only notes the signal, the
/// per-file procedures see it at their next abort check and clean up, and the
/// program then ends. A second signal of the same kind ends the process at once,
/// the default way. SIGXFSZ is ignored, so a file-size limit fails the file being
/// written (EFBIG) instead of killing a batch. No Qt; async-signal-safe.

/// Installs the handlers and ignores SIGXFSZ. Once per process, before work starts.
void installStopSignalHandlers();

/// Whether a stop signal has arrived.
bool stopRequested();

/// The signal that asked to stop, 0 when none did.
int stopSignal();

/// A descriptor that becomes readable when a stop signal arrives, for an event
/// loop to watch (-1 before installStopSignalHandlers()). Never read from it.
int stopNotificationFd();

/// The handlers installed for its lifetime, and the actions it found put back when it
/// ends: for code in a loadable module, whose handlers must not outlive it in a host
/// that may unload it. An arrived signal stays noted after it ends.
class ScopedStopSignalHandlers {
public:
    ScopedStopSignalHandlers();
    ~ScopedStopSignalHandlers();
    ScopedStopSignalHandlers(const ScopedStopSignalHandlers&) = delete;
    ScopedStopSignalHandlers& operator=(const ScopedStopSignalHandlers&) = delete;

private:
    struct sigaction m_before[4];
};

/// Forgets an arrived signal and restores its handler (tests only).
void resetStopRequest();

} // namespace velk
