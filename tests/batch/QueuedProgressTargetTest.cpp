/*
 * Checks that progress reported on a working thread reaches the real display on the display's own
 * thread, complete and in order. The display here turns each call into a line of text and counts
 * those that arrive on a foreign thread. The work's calls are only queued, and they run once the
 * test thread handles its events. The test can therefore look twice: after the work has ended,
 * when nothing may have arrived, and after waiting.
 */
#include "batch/QueuedProgressTarget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

namespace velk::test {
namespace {

// Every call as text, with whether it came on the thread that made the display.
class ThreadNotingDisplay final : public ProgressTarget {
public:
    // A flag is written as 0 or 1, so a start of /a b with keepOk false is noted as start /a b 0.
    void startFile(const std::string& path, bool keepOk) override { note("start " + path + " " + std::to_string(keepOk)); }
    void beginProcessing(bool cancellable) override { note("begin " + std::to_string(cancellable)); }
    void showPercent(unsigned percent) override { note("percent " + std::to_string(percent)); }
    void stopTimer() override { note("stop"); }
    void showFinished() override { note("finished"); }
    void showCompleted(bool ok) override { note("completed " + std::to_string(ok)); }
    void hideDisplay() override { note("hide"); }
    void showBytes(std::uint64_t done, std::uint64_t total) override
    {
        note("bytes " + std::to_string(done) + "/" + std::to_string(total));
    }
    void showPass(unsigned pass, unsigned passes) override
    {
        note("pass " + std::to_string(pass) + "/" + std::to_string(passes));
    }
    void showFileCount(std::size_t number, std::size_t count) override
    {
        note("file " + std::to_string(number) + "/" + std::to_string(count));
    }

    std::vector<std::string> calls;
    int offThread = 0;

private:
    void note(const std::string& call)
    {
        calls.push_back(call);
        if (std::this_thread::get_id() != m_owner)
            ++offThread;
    }
    // Taken when the object is made, so the display must be created on the thread where its calls
    // are expected.
    std::thread::id m_owner = std::this_thread::get_id();
};

TEST(QueuedProgressTarget, CarriesEveryCallInOrderToTheDisplaysThread)
{
    ThreadNotingDisplay display;
    // Made on the test thread and therefore belonging to it, which in Qt decides where calls
    // queued for an object are run.
    QObject context;
    QueuedProgressTarget queued(display, context);
    std::thread work([&] {
        queued.showFileCount(1, 2);
        queued.startFile("/a b", false);
        queued.beginProcessing(true);
        queued.showBytes(5, 10);
        queued.showPercent(50);
        queued.showPass(3, 35);
        queued.stopTimer();
        queued.showFinished();
        queued.showCompleted(true);
        queued.hideDisplay();
    });
    // The work ends while nobody handles events here, so none of its calls may wait for the
    // display; one that did would hang this join.
    work.join();
    EXPECT_TRUE(display.calls.empty()) << "nothing runs on the work's thread";
    // Waiting this way handles events, which is what delivers the queued calls. It ends at the
    // tenth call or after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.calls.size() == 10; }, 5000));
    EXPECT_EQ(display.calls, (std::vector<std::string>{"file 1/2", "start /a b 0", "begin 1", "bytes 5/10",
                                                       "percent 50", "pass 3/35", "stop", "finished",
                                                       "completed 1", "hide"}));
    EXPECT_EQ(display.offThread, 0);
}

} // namespace
} // namespace velk::test
