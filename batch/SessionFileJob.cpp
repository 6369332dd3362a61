/*
 * Builds a file job and a key from one session's own state; the job points into the session's
 * progress fields, so the session must outlive it.
 */
#include "SessionFileJob.h"

#include "platform/signals/StopSignals.h"

namespace velk {

FileJob sessionFileJob(Session& session, ProgressTarget& display)
{
    ProgressState& progress = session.progress;
    FileJob job;
    job.display = &display;
    job.progress = {&progress.ProgressBusy, &progress.ElapsedSeconds, &progress.RemainingSeconds};
    job.abort = {&progress.AbortRequested, &stopRequested};
    return job;
}

FileKey currentFileKey(const SettingsState& state)
{
    return {state.CurrentKey.Algorithm, state.CurrentKey.KeyBytes};
}

} // namespace velk
