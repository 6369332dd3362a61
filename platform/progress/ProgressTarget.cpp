/*
 * Provides the display that shows nothing. SilentProgress overrides just the pure virtual calls,
 * as the others already do nothing in the base class; having no state, one instance can be shared.
 */
#include "ProgressTarget.h"

namespace velk {
namespace {

class SilentProgress final : public ProgressTarget {
public:
    void startFile(const std::string&, bool) override {}
    void beginProcessing(bool) override {}
    void showPercent(unsigned) override {}
    void stopTimer() override {}
    void showFinished() override {}
    void showCompleted(bool) override {}
    void hideDisplay() override {}
};

} // namespace

ProgressTarget& silentProgressTarget()
{
    static SilentProgress silent;
    return silent;
}

} // namespace velk
