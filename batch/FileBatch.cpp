/*
 * Runs one step per file and sorts the outcomes into lists and counts that callers read
 * afterwards. encrypt(), decrypt() and wipe() serve as steps for run(); the first two go through
 * cipher(), which settles the destination before the engine call. Results add up over the batch's
 * life, as run() clears none of them.
 */
#include "FileBatch.h"

#include "platform/progress/ProgressTarget.h"

#include <algorithm>

namespace velk {

FileBatch::FileBatch(const FileJob& job, const Services& services, const FileKey& key,
                     OverwritePolicy overwrite)
    : m_job(job), m_services(services), m_key(key), m_overwrite(overwrite)
{
}

void FileBatch::run(const std::vector<std::string>& files, const Step& step, const FileDone& done)
{
    using Reason = FileFailure::Reason;
    // Set before the first step, because cipher() reads it to tell a single file from a selection.
    m_selectionCount = files.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        // A Cancel answered for an earlier file must not pass for this one's.
        if (m_job.abort.cancel)
            m_job.abort.cancel->store(false);
        if (m_job.display)
            m_job.display->showFileCount(i + 1, files.size());
        const FileOutcome outcome = step(path);
        // Read once, so that the sorting below and the end of the loop go by the same answer.
        const bool stopping = m_job.abort.stopped();
        if (outcome.succeeded()) {
            m_succeeded.push_back(path);
            if (outcome.unchecked)
                m_unchecked.push_back(path);
        } else {
            ++m_failed;
            // A file cut short by a stop signal counts as failed but is not listed as the user's
            // Cancel.
            if (outcome.failure.reason == Reason::Cancelled && !stopping)
                m_cancelled.push_back(path);
            if (outcome.failure.reason == Reason::OpenedMidWipe)
                m_partlyWiped.push_back(path);
            if (outcome.failure.reason == Reason::OldContentsRemain)
                m_oldContentsRemain.push_back(path);
        }
        if (done)
            done(path, outcome);
        if (stopping) {
            m_stopped = true;
            // Stopped in file 2 of 3, 2 < 3 holds and a file is left; in file 3 only a cancelled
            // outcome means unfinished work.
            m_unfinished = i + 1 < files.size() || outcome.failure.reason == Reason::Cancelled;
            return;
        }
    }
}

std::vector<std::string> FileBatch::provenSucceeded() const
{
    std::vector<std::string> proven;
    for (const std::string& path : m_succeeded)
        if (std::find(m_unchecked.begin(), m_unchecked.end(), path) == m_unchecked.end())
            proven.push_back(path);
    return proven;
}

FileOutcome FileBatch::encrypt(const std::string& path) const
{
    return cipher(path, encryptedOutputPath(path), encryptFile);
}

FileOutcome FileBatch::decrypt(const std::string& path) const
{
    return cipher(path, decryptedOutputPath(path), decryptFile);
}

FileOutcome FileBatch::cipher(const std::string& path, const std::string& outputPath, CipherCall call) const
{
    FileOutcome outcome;
    Destination destination;
    // When this says no, the engine is not called and the outcome goes back with the failure
    // passed in here.
    if (!decideDestination(path, outputPath, m_overwrite, *m_services.messages, destination, outcome.failure))
        return outcome;
    outcome = call(path, destination, m_key, m_job);
    if (outcome.succeeded() && m_selectionCount > 1 && m_job.display)
        m_job.display->hideDisplay();
    return outcome;
}

FileOutcome FileBatch::wipe(const std::string& path) const
{
    return wipeFile(path, m_job);
}

} // namespace velk
