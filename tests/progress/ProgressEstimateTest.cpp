// Elapsed time, rate and remaining time from the work reported done, on a clock
// the test turns by hand.
#include "progress/ProgressEstimate.h"

#include <gtest/gtest.h>

#include <optional>

namespace velk::test {
namespace {

TEST(ProgressEstimateTest, RemainingTimeFromTheFirstReportOnAndNeverZeroWhileWorkIsLeft)
{
    struct Case {
        const char* what;
        std::uint64_t done, total;
        std::int64_t reportMs, nowMs;
        std::optional<std::uint32_t> remaining;
    };
    const Case cases[] = {
        {"nothing done yet", 0, 1000, 500, 900, std::nullopt},
        {"9% within the first second", 9, 100, 900, 1000, 9},
        {"36% after 3.6 s", 36, 100, 3600, 4000, 6},
        {"a report in the very first instant", 1, 1000, 0, 0, 1},
        {"the time is up, the work is not", 50, 100, 1000, 5000, 1},
        {"all done", 100, 100, 3000, 3000, 0},
        {"more than the whole reported", 120, 100, 3000, 3000, 0},
        // 1 GiB of 2 TiB in 10 s: no product wraps around.
        {"a very large file", 1ull << 30, 1ull << 41, 10000, 10000, 20470},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressEstimate estimate;
        estimate.start(0);
        estimate.record(c.done, c.total, c.reportMs);
        EXPECT_EQ(estimate.remainingSeconds(c.nowMs), c.remaining);
    }
}

TEST(ProgressEstimateTest, ElapsedAndRateCountFromTheStartOfTheWork)
{
    ProgressEstimate estimate;
    estimate.start(10'000);
    EXPECT_EQ(estimate.unitsPerSecond(), std::nullopt);
    EXPECT_EQ(estimate.elapsedSeconds(12'999), 2u);
    estimate.record(5'000'000, 10'000'000, 12'000);
    EXPECT_DOUBLE_EQ(*estimate.unitsPerSecond(), 2'500'000.0);

    // A new file forgets the last one's work.
    estimate.start(20'000);
    EXPECT_EQ(estimate.elapsedSeconds(20'500), 0u);
    EXPECT_EQ(estimate.remainingSeconds(20'500), std::nullopt);
    EXPECT_EQ(estimate.unitsPerSecond(), std::nullopt);
}

} // namespace
} // namespace velk::test
