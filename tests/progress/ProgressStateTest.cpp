// The remaining-time estimate, the percentage and the time text.
#include "platform/progress/ProgressState.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(ProgressEstimate, ScalesElapsedTimeByTheShareStillToDo)
{
    struct {
        std::uint32_t elapsed;
        std::uint64_t done, total;
        std::uint32_t remaining;
    } cases[] = {
        {0, 500, 1000, 0},       // the first second shows no estimate
        {10, 0, 1000, 0},        // nothing done yet
        {10, 250, 1000, 30},
        {10, 1000, 1000, 0},
        {7, 3, 10, 16},          // 70 / 3 = 23, rounded down before subtracting
        // 2 GB and beyond: 32-bit products would wrap
        {3000, 0x80000000ull, 0xFFFFFFFFull, 2999},
        {100000, 1ull << 40, 3ull << 40, 200000},
        {4000000000u, 1, ~0ull, 0xFFFFFFFFu}, // saturates instead of wrapping
    };
    for (const auto& c : cases)
        EXPECT_EQ(estimateRemainingSeconds(c.elapsed, c.done, c.total), c.remaining)
            << c.elapsed << " " << c.done << " " << c.total;
}

TEST(ProgressEstimate, PercentagesRoundDownWithoutWrapping)
{
    EXPECT_EQ(percentDone(0, 0), 0u);
    EXPECT_EQ(percentDone(999, 1000), 99u);
    EXPECT_EQ(percentDone(0xFFFFFFFFull, 0xFFFFFFFFull), 100u);
    EXPECT_EQ(percentDone(0x7FFFFFFFull, 0xFFFFFFFFull), 49u);
    EXPECT_EQ(percentDone(~0ull / 2, ~0ull), 49u);
    EXPECT_EQ(percentDone(2000, 1000), 100u); // a file that grew meanwhile
}

TEST(ProgressEstimate, WipeCountsThePassAboutToRunAsDone)
{
    EXPECT_EQ(estimateWipeRemainingSeconds(0, 0), 0u);
    EXPECT_EQ(estimateWipeRemainingSeconds(10, 0), 340u);
    EXPECT_EQ(estimateWipeRemainingSeconds(70, 6), 280u);
    EXPECT_EQ(estimateWipeRemainingSeconds(100, 34), 0u);
    EXPECT_EQ(wipePercent(0), 0u);
    EXPECT_EQ(wipePercent(1), 2u);
    EXPECT_EQ(wipePercent(34), 97u);
}

TEST(ProgressEstimate, TimeTextShowsHoursMinutesSeconds)
{
    EXPECT_EQ(remainingTimeText(3725), "Estimated remaining time: 01:02:05");
    EXPECT_EQ(remainingTimeText(59), "Estimated remaining time: 00:00:59");
    EXPECT_EQ(remainingTimeText(0), "Estimated remaining time: 00:00:00");
    EXPECT_EQ(remainingTimeText(360000), "Estimated remaining time: 100:00:00");
}

} // namespace
} // namespace velk
