// The wait for a viewer: the window thread stays in its event loop until the
// viewer ends, and a stop signal ends the wait early.
#include "platform/launch/ChildWait.h"
#include "platform/signals/StopSignals.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that would outlive any test unless something ends it.
pid_t startLongChild()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

bool isReaped(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ChildWaitTest, EventsRunWhileTheChildRunsAndTheWaitEndsWhenItDoes)
{
    const pid_t child = startLongChild();
    ASSERT_GT(child, 0);
    bool ranDuringWait = false;
    // Only an event loop running inside the wait can fire this timer; the timer
    // then ends the child, which must end the wait.
    QTimer::singleShot(50, [&] {
        ranDuringWait = ::kill(child, 0) == 0;
        ::kill(child, SIGTERM);
    });
    velk::waitForChild(child);
    EXPECT_TRUE(ranDuringWait);
    EXPECT_TRUE(isReaped(child));
}

TEST(ChildWaitTest, AStopSignalEndsTheWaitAndLeavesTheChildRunning)
{
    velk::installStopSignalHandlers();
    const pid_t child = startLongChild();
    ASSERT_GT(child, 0);
    QTimer::singleShot(50, [] { std::raise(SIGTERM); });
    velk::waitForChild(child);
    EXPECT_TRUE(velk::stopRequested());
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child still runs";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    velk::resetStopRequest();
}

} // namespace
