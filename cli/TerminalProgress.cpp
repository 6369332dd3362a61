/*
 * Draws a file's progress as one line on standard error that is rewritten in place. startFile
 * resets the display and beginProcessing starts the clock; while it runs, showPercent first stores
 * the elapsed seconds in the shared ProgressState, then redraws with the remaining time read from
 * it. hideDisplay ends the open line.
 */
#include "TerminalProgress.h"
#include "TerminalText.h"

#include "platform/progress/ProgressState.h"

#include <cstdio>
#include <unistd.h>

namespace velk::cli {

TerminalProgress::TerminalProgress(ProgressState& state)
    : m_state(state), m_terminal(isatty(STDERR_FILENO) == 1)
{
}

void TerminalProgress::startFile(const std::string& path, bool)
{
    m_path = terminalText(path);
    m_percent = 0;
    m_timing = false;
    drawLine();
}

void TerminalProgress::beginProcessing(bool)
{
    m_timing = true;
    m_started = std::chrono::steady_clock::now();
}

void TerminalProgress::showPercent(unsigned percent)
{
    m_percent = percent;
    countElapsed();
    drawLine();
}

void TerminalProgress::stopTimer()
{
    m_timing = false;
}

void TerminalProgress::showFinished() {}

void TerminalProgress::showCompleted(bool)
{
    m_percent = 100;
    drawLine();
    hideDisplay();
}

void TerminalProgress::hideDisplay()
{
    // A newline is due only after something was drawn; clearing the flag makes a second call print
    // nothing.
    if (m_lineOpen)
        std::fputc('\n', stderr);
    m_lineOpen = false;
}

void TerminalProgress::countElapsed()
{
    if (!m_timing)
        return;
    // What the window's timer would have counted by now, one tick per second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - m_started);
    m_state.ElapsedSeconds = static_cast<std::uint32_t>(seconds.count());
}

void TerminalProgress::drawLine()
{
    if (!m_terminal)
        return;
    // No estimate is shown before the first full second or while the clock is stopped.
    const std::string estimate = m_state.ElapsedSeconds == 0 || !m_timing
                                     ? std::string()
                                     : "  " + remainingTimeText(m_state.RemainingSeconds);
    // Returns to the first column and erases the line, so a shorter text leaves no remains of a
    // longer one.
    std::fprintf(stderr, "\r\033[K%3u%%  %s%s", m_percent, m_path.c_str(), estimate.c_str());
    std::fflush(stderr);
    m_lineOpen = true;
}

} // namespace velk::cli
