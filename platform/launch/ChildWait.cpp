#include "ChildWait.h"

#include "platform/signals/StopSignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk {
namespace {

// How often the stop flag is looked at, and the child too on kernels before 5.3,
// which have no pidfd.
constexpr int kPollIntervalMs = 100;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Reaps the child if it has ended. A pid that is not (or no longer) our child
// counts as ended: there is nothing left to wait for.
bool reapIfEnded(pid_t pid)
{
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

bool canRunEvents()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Blocks in poll() on the child and the stop notification, where no event loop
// can run.
void blockUntilEnded(pid_t pid, int pidfd)
{
    while (!reapIfEnded(pid) && !stopRequested()) {
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {stopNotificationFd(), POLLIN, 0}};
        const int timeout = pidfd >= 0 ? -1 : kPollIntervalMs;
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR && errno != EAGAIN)
            ::usleep(kPollIntervalMs * 1000);
    }
}

} // namespace

void waitForChild(pid_t pid)
{
    const Descriptor pidfd(openPidfd(pid));
    if (!canRunEvents()) {
        blockUntilEnded(pid, pidfd.get());
        return;
    }
    QEventLoop loop;
    bool ended = false;
    const auto look = [&] {
        if (reapIfEnded(pid) || stopRequested()) {
            ended = true;
            loop.quit();
        }
    };
    std::unique_ptr<QSocketNotifier> childWatch;
    if (pidfd.get() >= 0) {
        childWatch = std::make_unique<QSocketNotifier>(pidfd.get(), QSocketNotifier::Read);
        QObject::connect(childWatch.get(), &QSocketNotifier::activated, &loop, look);
    }
    // The stop flag is looked at on a timer rather than through a second notifier
    // on the stop descriptor, which the programs already watch themselves; the
    // same timer stands in for the pidfd where there is none.
    QTimer lookAgain;
    QObject::connect(&lookAgain, &QTimer::timeout, &loop, look);
    lookAgain.start(kPollIntervalMs);
    look();
    // An application told to quit ends every event loop, this one too: the wait
    // then ends as for a stop signal, and a program that has ended is reaped.
    if (!ended)
        loop.exec();
}

} // namespace velk
