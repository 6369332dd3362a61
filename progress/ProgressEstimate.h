#pragma once

#include <cstdint>
#include <optional>

namespace velk {

/// The progress window's clock work for one file: elapsed time, rate and remaining
/// time from the share of the work reported done, in milliseconds of a clock the
/// caller reads. Nothing here waits for a whole second to pass: the first report
/// gives an estimate, and between reports the estimate counts down.
class ProgressEstimate {
public:
    /// The work on a file begins at `nowMs`; earlier reports are forgotten.
    void start(std::int64_t nowMs);
    /// `done` of `total` units (bytes, or passes of a wipe) are done at `nowMs`.
    void record(std::uint64_t done, std::uint64_t total, std::int64_t nowMs);

    /// Whole seconds since start().
    std::uint32_t elapsedSeconds(std::int64_t nowMs) const;
    /// Seconds still needed at `nowMs`, assuming the rate so far holds; rounded
    /// up, and never 0 while work is left. None while nothing is done yet.
    std::optional<std::uint32_t> remainingSeconds(std::int64_t nowMs) const;
    /// Units per second from start() to the last report; none before one.
    std::optional<double> unitsPerSecond() const;

private:
    std::int64_t m_startMs = 0;
    std::int64_t m_reportMs = 0;
    std::uint64_t m_done = 0;
    std::uint64_t m_total = 0;
};

} // namespace velk
