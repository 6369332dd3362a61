/*
 * Builds a file job and a key from program-wide variables; the job keeps their addresses, so it
 * follows later changes to them.
 */
#include "SharedFileJob.h"

#include "config/Config.h"
#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/signals/StopSignals.h"

namespace velk {

FileJob sharedFileJob()
{
    FileJob job;
    job.display = &progressTarget();
    job.progress = {&ProgressBusy, &ElapsedSeconds, &RemainingSeconds};
    job.abort = {&AbortRequested, &stopRequested};
    return job;
}

FileKey currentFileKey()
{
    return {CurrentKey.Algorithm, CurrentKey.KeyBytes};
}

} // namespace velk
