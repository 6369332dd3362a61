/*
 * Passes the state of one file's work to the display and to the job's shared atomics, skipping
 * those that are null. start() resets both, beginProcessing() opens the loop, and reportBytes() or
 * reportPass() follows the work inside it. An encryption or decryption closes through end(), which
 * runs finish() before it looks at the outcome.
 */
#include "FileProgress.h"

#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"

namespace velk {
namespace {

std::uint32_t elapsedSeconds(const FileJob& job)
{
    return job.progress.elapsed ? job.progress.elapsed->load() : 0;
}

} // namespace

// A null display is replaced by the silent target, so the other methods can use m_display without
// a test.
FileProgress::FileProgress(Kind kind, const FileJob& job)
    : m_kind(kind), m_job(job), m_display(job.display ? *job.display : silentProgressTarget())
{
}

void FileProgress::start(const std::string& path)
{
    m_display.startFile(path, m_kind == Kind::Wipe);
    setBusy(true);
    // A Cancel left set by the previous file would otherwise abort this one at its first check.
    if (m_kind == Kind::Cipher && m_job.abort.cancel)
        m_job.abort.cancel->store(false);
    if (m_job.progress.elapsed)
        m_job.progress.elapsed->store(0);
    if (m_job.progress.remaining)
        m_job.progress.remaining->store(0);
    m_lastPercent = 0;
}

void FileProgress::beginProcessing()
{
    m_display.beginProcessing(m_kind == Kind::Cipher);
}

bool FileProgress::reportBytes(std::uint64_t done, std::uint64_t total)
{
    if (m_job.progress.remaining)
        m_job.progress.remaining->store(estimateRemainingSeconds(elapsedSeconds(m_job), done, total));
    const unsigned percent = percentDone(done, total);
    // Must be compared before showPercent() raises m_lastPercent, or showBytes() would never run.
    // Reports within the same percent update the estimate alone.
    if (percent > m_lastPercent)
        m_display.showBytes(done, total);
    showPercent(percent);
    return abortRequested();
}

bool FileProgress::abortRequested() const { return m_job.abort.requested(); }

bool FileProgress::stopRequested() const { return m_job.abort.stopped(); }

void FileProgress::reportPass(unsigned pass)
{
    if (m_job.progress.remaining)
        m_job.progress.remaining->store(estimateWipeRemainingSeconds(elapsedSeconds(m_job), pass));
    m_display.showPass(pass, kWipePasses);
    showPercent(wipePercent(pass));
}

void FileProgress::finish()
{
    m_display.stopTimer();
    m_display.showFinished();
    setBusy(false);
}

void FileProgress::complete()
{
    if (m_kind == Kind::Wipe) {
        m_display.showCompleted(false);
        m_display.hideDisplay();
        return;
    }
    m_display.showCompleted(true);
}

void FileProgress::fail()
{
    m_display.stopTimer();
    setBusy(false);
    m_display.hideDisplay();
}

void FileProgress::end(Outcome outcome)
{
    finish();
    switch (outcome) {
    case Outcome::Completed:
        complete();
        return;
    case Outcome::Aborted:
        // Cancel hid the display itself; a stop signal did not.
        if (stopRequested())
            m_display.hideDisplay();
        return;
    case Outcome::Failed:
        // finish() has already stopped the timer and cleared busy; fail() repeats both because it
        // can also be called on its own.
        fail();
        return;
    }
}

void FileProgress::setBusy(bool busy)
{
    if (m_job.progress.busy)
        m_job.progress.busy->store(busy);
}

void FileProgress::showPercent(unsigned percent)
{
    // Shows rises only: after 40, another 40 or a 39 is dropped, and 0 is never shown since
    // start() sets the last value to 0.
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        m_display.showPercent(percent);
    }
}

} // namespace velk
