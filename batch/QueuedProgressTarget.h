#pragma once

#include "platform/progress/ProgressTarget.h"

class QObject;

namespace velk {

/// A progress display for a thread of work: every call is carried, in order, to
/// the thread of `context` and made there on `target`, which only that thread
/// may touch. The calls do not wait for the display.
class QueuedProgressTarget final : public ProgressTarget {
public:
    /// Both must outlive every call made through this object and its queue.
    QueuedProgressTarget(ProgressTarget& target, QObject& context);

    void startFile(const std::string& path, bool keepOkButton) override;
    void beginProcessing(bool cancellable) override;
    void showPercent(unsigned percent) override;
    void stopTimer() override;
    void showFinished() override;
    void showCompleted(bool okEnabled) override;
    void hideDisplay() override;
    void showBytes(std::uint64_t done, std::uint64_t total) override;
    void showPass(unsigned pass, unsigned passes) override;
    void showFileCount(std::size_t number, std::size_t count) override;

private:
    template <typename Call> void post(Call call);

    ProgressTarget& m_target;
    QObject& m_context;
};

} // namespace velk
