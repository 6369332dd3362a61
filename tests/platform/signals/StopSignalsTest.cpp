// Stop signals noted instead of ending the process, and a module's handlers taken
// back when its command ends, so the host never jumps into an unloaded module.
#include "platform/signals/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace velk;

namespace {

int g_hostSaw = 0;
void hostHandler(int signal) { g_hostSaw = signal; }

sighandler_t currentHandler(int signal)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// The host's own handlers for the time of a test, whatever ran before it.
class StopSignalsTest : public ::testing::Test {
protected:
    StopSignalsTest()
    {
        resetStopRequest();
        for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ})
            m_saved[signal] = std::signal(signal, hostHandler);
        g_hostSaw = 0;
    }
    ~StopSignalsTest() override
    {
        resetStopRequest();
        for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ})
            std::signal(signal, m_saved[signal]);
    }

private:
    sighandler_t m_saved[NSIG] = {};
};

} // namespace

TEST_F(StopSignalsTest, ScopedHandlersNoteTheSignalAndGiveTheHostsBack)
{
    {
        const ScopedStopSignalHandlers handlers;
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            EXPECT_NE(currentHandler(signal), hostHandler) << signal;
        EXPECT_EQ(currentHandler(SIGXFSZ), SIG_IGN);

        std::raise(SIGTERM);
        EXPECT_TRUE(stopRequested());
        EXPECT_EQ(stopSignal(), SIGTERM);
        EXPECT_EQ(g_hostSaw, 0);
    }
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ})
        EXPECT_EQ(currentHandler(signal), hostHandler) << signal;
    EXPECT_TRUE(stopRequested()); // the command that ran still knows it was stopped

    std::raise(SIGINT);
    EXPECT_EQ(g_hostSaw, SIGINT);
}
