#include "FileProgress.h"

#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/ui/Cursor.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace velk {
namespace {

constexpr auto kEventInterval = std::chrono::milliseconds(20);

std::uint32_t elapsedSeconds(const FileJob& job)
{
    return job.progress.elapsed ? *job.progress.elapsed : 0;
}

} // namespace

FileProgress::FileProgress(Kind kind, const FileJob& job)
    : m_kind(kind), m_job(job), m_display(job.display ? *job.display : silentProgressTarget())
{
}

void FileProgress::start(const std::string& path)
{
    m_display.startFile(path, m_kind == Kind::Wipe);
    setBusyCursor();
    setBusy(true);
    if (m_kind == Kind::Cipher && m_job.abort.cancel)
        *m_job.abort.cancel = false;
    if (m_job.progress.elapsed)
        *m_job.progress.elapsed = 0;
    if (m_job.progress.remaining)
        *m_job.progress.remaining = 0;
    m_lastPercent = 0;
    runEvents();
}

void FileProgress::beginProcessing()
{
    m_display.beginProcessing(m_kind == Kind::Cipher);
}

bool FileProgress::reportBytes(std::uint64_t done, std::uint64_t total)
{
    if (m_job.progress.remaining)
        *m_job.progress.remaining = estimateRemainingSeconds(elapsedSeconds(m_job), done, total);
    if (percentDone(done, total) > m_lastPercent)
        m_display.showBytes(done, total);
    showPercent(percentDone(done, total));
    if (eventsDue())
        runEvents();
    return abortRequested();
}

bool FileProgress::abortRequested() const { return m_job.abort.requested(); }

bool FileProgress::stopRequested() const { return m_job.abort.stopped(); }

void FileProgress::reportPass(unsigned pass)
{
    if (m_job.progress.remaining)
        *m_job.progress.remaining = estimateWipeRemainingSeconds(elapsedSeconds(m_job), pass);
    m_display.showPass(pass, kWipePasses);
    showPercent(wipePercent(pass));
    runEvents();
}

void FileProgress::keepResponsive()
{
    if (eventsDue())
        runEvents();
}

bool FileProgress::runAside(const std::function<bool()>& call)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool result = false;
    int error = 0;
    std::thread helper;
    try {
        helper = std::thread([&] {
            const bool r = call();
            const int e = errno;
            std::lock_guard lock(mutex);
            result = r;
            error = e;
            done = true;
            ended.notify_one();
        });
    } catch (const std::system_error&) {
        return call();
    }
    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, kEventInterval, [&] { return done; })) {
        lock.unlock();
        runEvents();
        lock.lock();
    }
    lock.unlock();
    helper.join();
    errno = error;
    return result;
}

void FileProgress::finish()
{
    setNormalCursor();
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
    if (m_job.selectionCount > 1)
        m_display.hideDisplay();
}

void FileProgress::fail()
{
    setNormalCursor();
    m_display.stopTimer();
    setBusy(false);
    m_display.hideDisplay();
}

int FileProgress::end(Outcome outcome)
{
    finish();
    switch (outcome) {
    case Outcome::Completed:
        complete();
        return 0;
    case Outcome::Aborted:
        // Cancel hid the display itself; a stop signal did not.
        if (stopRequested())
            m_display.hideDisplay();
        return 1;
    case Outcome::Failed:
        fail();
        return 1;
    }
    return 1;
}

void FileProgress::setBusy(bool busy)
{
    if (m_job.progress.busy)
        *m_job.progress.busy = busy;
}

void FileProgress::showPercent(unsigned percent)
{
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        m_display.showPercent(percent);
    }
}

bool FileProgress::eventsDue()
{
    return std::chrono::steady_clock::now() - m_lastEvents >= kEventInterval;
}

void FileProgress::runEvents()
{
    m_display.processEvents();
    m_lastEvents = std::chrono::steady_clock::now();
}

} // namespace velk
