#include "FileProgress.h"

#include "EngineSettings.h"
#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"
#include "platform/signals/StopSignals.h"
#include "platform/ui/Cursor.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace velk {
namespace {

constexpr auto kEventInterval = std::chrono::milliseconds(20);

} // namespace

FileProgress::FileProgress(Kind kind) : m_kind(kind) {}

void FileProgress::start(const std::string& path)
{
    progressTarget().startFile(path, m_kind == Kind::Wipe);
    setBusyCursor();
    ProgressBusy = true;
    if (m_kind == Kind::Cipher)
        AbortRequested = false;
    ElapsedSeconds = 0;
    RemainingSeconds = 0;
    m_lastPercent = 0;
    runEvents();
}

void FileProgress::beginProcessing()
{
    progressTarget().beginProcessing(m_kind == Kind::Cipher);
}

bool FileProgress::reportBytes(std::uint64_t done, std::uint64_t total)
{
    RemainingSeconds = estimateRemainingSeconds(ElapsedSeconds, done, total);
    showPercent(percentDone(done, total));
    if (eventsDue())
        runEvents();
    return abortRequested();
}

bool FileProgress::abortRequested() const { return AbortRequested || stopRequested(); }

void FileProgress::reportPass(unsigned pass)
{
    RemainingSeconds = estimateWipeRemainingSeconds(ElapsedSeconds, pass);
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
    progressTarget().stopTimer();
    progressTarget().showFinished();
    ProgressBusy = false;
}

void FileProgress::complete()
{
    if (m_kind == Kind::Wipe) {
        progressTarget().showCompleted(false);
        progressTarget().hideDisplay();
        return;
    }
    progressTarget().showCompleted(true);
    if (selectionCount() > 1)
        progressTarget().hideDisplay();
}

void FileProgress::fail()
{
    setNormalCursor();
    progressTarget().stopTimer();
    ProgressBusy = false;
    progressTarget().hideDisplay();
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
            progressTarget().hideDisplay();
        return 1;
    case Outcome::Failed:
        fail();
        return 1;
    }
    return 1;
}

void FileProgress::showPercent(unsigned percent)
{
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        progressTarget().showPercent(percent);
    }
}

bool FileProgress::eventsDue()
{
    return std::chrono::steady_clock::now() - m_lastEvents >= kEventInterval;
}

void FileProgress::runEvents()
{
    progressTarget().processEvents();
    m_lastEvents = std::chrono::steady_clock::now();
}

} // namespace velk
