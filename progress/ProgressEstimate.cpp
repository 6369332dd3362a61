#include "progress/ProgressEstimate.h"

#include <algorithm>
#include <limits>

namespace velk {

void ProgressEstimate::start(std::int64_t nowMs)
{
    m_startMs = nowMs;
    m_reportMs = nowMs;
    m_done = 0;
    m_total = 0;
}

void ProgressEstimate::record(std::uint64_t done, std::uint64_t total, std::int64_t nowMs)
{
    m_done = std::min(done, total);
    m_total = total;
    m_reportMs = std::max(nowMs, m_startMs);
}

std::uint32_t ProgressEstimate::elapsedSeconds(std::int64_t nowMs) const
{
    const std::int64_t ms = std::max<std::int64_t>(nowMs - m_startMs, 0);
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(ms / 1000, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::uint32_t> ProgressEstimate::remainingSeconds(std::int64_t nowMs) const
{
    if (m_done == 0)
        return std::nullopt;
    if (m_done >= m_total)
        return 0u;
    // Work reported in the very first instant still took some time: a millisecond
    // at least, so the rate stays finite.
    const auto spentMs = static_cast<long double>(std::max<std::int64_t>(m_reportMs - m_startMs, 1));
    const long double leftAtReportMs =
        spentMs * static_cast<long double>(m_total - m_done) / static_cast<long double>(m_done);
    const long double sinceReportMs =
        static_cast<long double>(std::max<std::int64_t>(nowMs - m_reportMs, 0));
    const long double leftMs = leftAtReportMs - sinceReportMs;
    // The rate has slowed where the time is up and the work is not: a second is
    // the least that can be promised.
    const long double seconds = leftMs <= 1000.0L ? 1.0L : (leftMs + 999.0L) / 1000.0L;
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    return seconds >= static_cast<long double>(kMax) ? kMax : static_cast<std::uint32_t>(seconds);
}

std::optional<double> ProgressEstimate::unitsPerSecond() const
{
    if (m_done == 0 || m_reportMs <= m_startMs)
        return std::nullopt;
    return static_cast<double>(m_done) * 1000.0 / static_cast<double>(m_reportMs - m_startMs);
}

} // namespace velk
