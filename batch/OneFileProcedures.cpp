/*
 * Runs one encrypt, decrypt or wipe by pairing the key in CurrentKey with a job built from
 * program-wide state, and hands back just the int result of the engine's outcome.
 */
#include "OneFileProcedures.h"

#include "config/Config.h"
#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/signals/StopSignals.h"

namespace velk {

FileJob sharedFileJob(std::size_t selectionCount, QWidget* messageOwner)
{
    FileJob job;
    job.display = &progressTarget();
    job.progress = {&ProgressBusy, &ElapsedSeconds, &RemainingSeconds};
    // The job gets addresses, not values, so a later change to AbortRequested shows through it.
    job.abort = {&AbortRequested, &stopRequested};
    job.selectionCount = selectionCount;
    job.messageOwner = messageOwner;
    return job;
}

FileKey currentFileKey()
{
    return {CurrentKey.Algorithm, CurrentKey.KeyBytes};
}

int EncryptOneFile(const std::string& path)
{
    return encryptFile(path, currentFileKey(), sharedFileJob()).result;
}

int DecryptOneFile(const std::string& path, DecryptMode mode)
{
    // sharedFileJob() returns by value, so the mode set here lasts for this call alone.
    FileJob job = sharedFileJob();
    job.mode = mode;
    return decryptFile(path, currentFileKey(), job).result;
}

int WipeOneFile(const std::string& path)
{
    return wipeFile(path, sharedFileJob()).result;
}

} // namespace velk
