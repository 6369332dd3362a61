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
    void processEvents() override {}
};

SilentProgress g_silent;
ProgressTarget* g_target = &g_silent;

} // namespace

void setProgressTarget(ProgressTarget* target)
{
    g_target = target ? target : &g_silent;
}

ProgressTarget& progressTarget()
{
    return *g_target;
}

} // namespace velk

namespace velk {

ProgressTarget& silentProgressTarget()
{
    return g_silent;
}

} // namespace velk
