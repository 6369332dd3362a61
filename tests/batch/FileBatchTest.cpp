/*
 * Tests how a batch walks its files and sorts their outcomes, without touching real files. Each
 * file is a name with a script that fixes its outcome and says whether a Cancel or a stop signal
 * arrives while it runs. The fixture passes the batch one callback that plays the script and one
 * that records the result told, while a display records the file count. The tests compare these
 * records with the batch's own tallies. The cancel flag and the stop flag are shared between the
 * scripts and the batch, which is how an interruption in one file can affect the next.
 */
#include "batch/FileBatch.h"
#include "platform/progress/ProgressTarget.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace velk::test {
namespace {

using Reason = FileFailure::Reason;

// A stop signal as the batch sees it, raised by the scripted steps.
bool g_stopped = false;
// A plain function, because the job takes the address of one to ask for the stop signal.
bool stopArrived() { return g_stopped; }

// What each scripted file does: its outcome, and whether a stop signal or the
// user's Cancel arrives while it runs.
struct Script {
    Reason reason = Reason::None; ///< None: the file succeeds
    bool stopDuring = false;
    bool cancelDuring = false;
};

class FileBatchRun : public ::testing::Test {
protected:
    // Puts g_stopped back when the test ends, so a stop raised in one test does not leak into the
    // next.
    const ScopedValue<bool> m_noStop{g_stopped, false};

    // Runs a batch over the scripted files; `ran` lists the files begun, with
    // whether Cancel was still set from an earlier file when each began.
    FileBatch run(const std::vector<std::pair<std::string, Script>>& files)
    {
        FileJob job;
        // The two ways to interrupt are kept apart: Cancel is a flag of this fixture, the stop
        // signal is asked for through a function.
        job.abort = {&m_cancel, &stopArrived};
        job.display = &counts;
        FileBatch batch(job, testServices());
        // Scripts are looked up by name, so the names within one run must differ; of two equal
        // ones the map would keep the first.
        std::map<std::string, Script> scripts(files.begin(), files.end());
        std::vector<std::string> paths;
        for (const auto& [path, script] : files)
            paths.push_back(path);
        batch.run(
            paths,
            [&](const std::string& path) {
                // The flag is read before this file's script sets it, so what is noted is the
                // state the batch left.
                ran.push_back(path + (m_cancel ? " (cancel left over)" : ""));
                const Script& s = scripts.at(path);
                m_cancel = s.cancelDuring;
                // Once raised the stop stays raised, unlike Cancel, which takes a new value with
                // each file.
                g_stopped = g_stopped || s.stopDuring;
                FileOutcome outcome;
                outcome.failure.reason = s.reason;
                return outcome;
            },
            [&](const std::string& path, const FileOutcome& outcome) {
                told.push_back(path + ":" + std::to_string(outcome.result()));
            });
        return batch;
    }

    std::vector<std::string> ran;
    std::vector<std::string> told;

    /// The display's "file n of m", as the batch tells it.
    struct CountingDisplay final : ProgressTarget {
        // The batch must be able to call these, but the tests look only at the file count.
        void startFile(const std::string&, bool) override {}
        void beginProcessing(bool) override {}
        void showPercent(unsigned) override {}
        void stopTimer() override {}
        void showFinished() override {}
        void showCompleted(bool) override {}
        void hideDisplay() override {}
        void showFileCount(std::size_t number, std::size_t count) override
        {
            told.push_back(std::to_string(number) + "/" + std::to_string(count));
        }
        std::vector<std::string> told;
    } counts;

private:
    std::atomic<bool> m_cancel{false};
};

TEST_F(FileBatchRun, CountsOutcomesAndForgetsCancelBeforeEachFile)
{
    // Cancel arrives during b, so c is the file that would show a flag left over from before.
    const FileBatch batch = run({{"a", {}},
                                 {"b", {.reason = Reason::Cancelled, .cancelDuring = true}},
                                 {"c", {.reason = Reason::OpenedMidWipe}},
                                 {"d", {}},
                                 {"e", {.reason = Reason::OldContentsRemain}}});
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(told, (std::vector<std::string>{"a:0", "b:1", "c:1", "d:0", "e:1"}));
    EXPECT_EQ(counts.told, (std::vector<std::string>{"1/5", "2/5", "3/5", "4/5", "5/5"}));
    EXPECT_EQ(batch.succeeded(), (std::vector<std::string>{"a", "d"}));
    // The failures are b, c and e. Each of them also appears in the list for its own reason, so
    // the lists are part of this count and not additions to it.
    EXPECT_EQ(batch.failedCount(), 3u);
    EXPECT_EQ(batch.cancelled(), std::vector<std::string>{"b"});
    EXPECT_EQ(batch.partlyWiped(), std::vector<std::string>{"c"});
    EXPECT_EQ(batch.oldContentsRemain(), std::vector<std::string>{"e"});
    EXPECT_FALSE(batch.stopped());
    // Failed files do not make a batch unfinished: all five were begun and no stop signal came.
    EXPECT_FALSE(batch.unfinished());
}

TEST_F(FileBatchRun, AStopSignalEndsTheBatchAfterItsFile)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Script>> files;
        std::vector<std::string> ran;
        // True if the stop cut a file short or left files not begun. With a and b both done and
        // the signal arriving during b, nothing is missing and it is false.
        bool unfinished;
    };
    const Case cases[] = {
        {"cut short in the middle",
         {{"a", {}}, {"b", {.reason = Reason::Cancelled, .stopDuring = true}}, {"c", {}}},
         {"a", "b"},
         true},
        {"finished file, others left", {{"a", {.stopDuring = true}}, {"b", {}}}, {"a"}, true},
        {"after the last file's work", {{"a", {}}, {"b", {.stopDuring = true}}}, {"a", "b"}, false},
        {"last file cut short", {{"a", {.reason = Reason::Cancelled, .stopDuring = true}}}, {"a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several batches run within one test, so the sticky stop flag and the lists of the
        // previous case have to be cleared by hand.
        g_stopped = false;
        ran.clear();
        told.clear();
        const FileBatch batch = run(c.files);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(told.size(), c.ran.size()) << "every file begun is told, the stopped one too";
        EXPECT_TRUE(batch.stopped());
        EXPECT_EQ(batch.unfinished(), c.unfinished);
        // In two of the cases the file's outcome has the reason Cancelled, yet because the stop
        // signal caused it, it must not be listed as the user's Cancel.
        EXPECT_TRUE(batch.cancelled().empty()) << "a stop signal is no Cancel";
    }
}

} // namespace
} // namespace velk::test
