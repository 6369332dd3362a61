#pragma once

#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"

#include <chrono>
#include <string>

namespace velk::cli {

/// The progress display of the command line: one line on standard error,
/// rewritten in place, when that is a terminal; silent otherwise. It stands in
/// for the progress window's one-second timer (ElapsedSeconds of `state`),
/// counted at each new percentage.
class TerminalProgress final : public ProgressTarget {
public:
    /// `state` must outlive the display.
    explicit TerminalProgress(ProgressState& state);

    void startFile(const std::string& path, bool keepOkButton) override;
    void beginProcessing(bool cancellable) override;
    void showPercent(unsigned percent) override;
    void stopTimer() override;
    void showFinished() override;
    void showCompleted(bool okEnabled) override;
    void hideDisplay() override;

private:
    void countElapsed();
    void drawLine();

    ProgressState& m_state;
    bool m_terminal = false;
    bool m_lineOpen = false;
    bool m_timing = false;
    std::string m_path;
    unsigned m_percent = 0;
    std::chrono::steady_clock::time_point m_started;
};

} // namespace velk::cli
