#pragma once

#include <sys/types.h>

namespace velk {

/// Waits until the child process `pid` has ended and reaps it. On a thread that
/// runs a Qt event loop the loop keeps running during the wait (windows repaint,
/// timers tick, the desktop's pings are answered): the child is watched through a
/// pidfd, not a blocking waitpid. Elsewhere (no Qt application) the wait blocks.
/// A stop signal, or an application told to quit, ends the wait early and leaves
/// the child running, unreaped.
void waitForChild(pid_t pid);

} // namespace velk
