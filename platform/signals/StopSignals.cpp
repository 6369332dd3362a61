/*
 * Turns stop signals into a number that work loops can poll and a pipe that an event loop can
 * watch. The handler stores the signal in g_signal and writes a byte to g_pipe; the query
 * functions only read this state. The scoped class saves the current actions before it installs
 * the handlers and puts them back at its end, leaving the number and the pipe as they are.
 */
#include "StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <type_traits>
#include <unistd.h>

namespace velk {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
// The stop signals and SIGXFSZ, in the order ScopedStopSignalHandlers keeps them.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGXFSZ};

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

void noteStopSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    int none = 0;
    // The first signal wins: a SIGINT arriving after SIGTERM leaves SIGTERM stored.
    g_signal.compare_exchange_strong(none, signal);
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

void installHandler(int signal)
{
    // No SA_RESTART: a wait for a viewer returns with EINTR and can give up.
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    // Delivery puts the default action back, which is how a second signal of the same kind ends
    // the process.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

} // namespace

void installStopSignalHandlers()
{
    // The pipe is made once and kept for later calls. Non-blocking ends keep the handler from
    // hanging on a full pipe and let the drain loop in resetStopRequest() finish.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    for (int signal : kStopSignals)
        installHandler(signal);
    std::signal(SIGXFSZ, SIG_IGN);
}

ScopedStopSignalHandlers::ScopedStopSignalHandlers()
{
    static_assert(std::size(kHandledSignals) == std::extent_v<decltype(m_before)>);
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i)
        sigaction(kHandledSignals[i], nullptr, &m_before[i]);
    installStopSignalHandlers();
}

ScopedStopSignalHandlers::~ScopedStopSignalHandlers()
{
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i)
        sigaction(kHandledSignals[i], &m_before[i], nullptr);
}

bool stopRequested()
{
    return g_signal.load() != 0;
}

int stopSignal()
{
    return g_signal.load();
}

int stopNotificationFd()
{
    return g_pipe[0];
}

void resetStopRequest()
{
    // SA_RESETHAND removed the handler when this signal arrived, so it is installed again.
    if (const int signal = g_signal.exchange(0))
        installHandler(signal);
    char drained[64];
    if (g_pipe[0] >= 0)
        while (::read(g_pipe[0], drained, sizeof drained) > 0) {
        }
}

} // namespace velk
