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

SilentProgress g_silent;
ProgressTarget* g_target = &g_silent;
thread_local ProgressTarget* t_threadTarget = nullptr;

} // namespace

void setProgressTarget(ProgressTarget* target)
{
    g_target = target ? target : &g_silent;
}

void setThreadProgressTarget(ProgressTarget* target)
{
    t_threadTarget = target;
}

ProgressTarget& progressTarget()
{
    return t_threadTarget ? *t_threadTarget : *g_target;
}

} // namespace velk

namespace velk {

ProgressTarget& silentProgressTarget()
{
    return g_silent;
}

} // namespace velk
