#pragma once

#include "FileJob.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace velk {

/// The progress protocol of one per-file operation, driving the job's progress
/// display and progress variables in the fixed order the progress window relies
/// on, and letting pending events run about every 20 ms of work.
class FileProgress {
public:
    /// Encryption and decryption can be aborted and reset OK; a wipe does neither.
    enum class Kind { Cipher, Wipe };

    /// Reports for `job`, which must outlive this object.
    FileProgress(Kind kind, const FileJob& job);

    /// Start of a file: display prepared for `path`, hourglass, state reset,
    /// pending events run.
    void start(const std::string& path);
    /// The loop begins: Cancel enabled (not for a wipe) and the timer started.
    void beginProcessing();
    /// After some work of an encryption or decryption: estimate and percentage
    /// from bytes `done` of `total`; events run when 20 ms have passed since they
    /// last did. Returns true when the user has asked to abort (Cancel) or a
    /// stop signal has arrived.
    bool reportBytes(std::uint64_t done, std::uint64_t total);
    /// Before wipe pass `pass` (from 0): estimate and percentage; events run.
    void reportPass(unsigned pass);
    /// Inside a long pass: lets events run when 20 ms have passed.
    void keepResponsive();
    /// Runs `call`, a wait the device decides (a flush, the end of the helper
    /// threads), on a thread of its own and lets events run about every 20 ms
    /// until it returns, so that no window freezes meanwhile. The call's errno is
    /// carried back. Returns the call's result; without a thread to spare the call
    /// runs here.
    bool runAside(const std::function<bool()>& call);
    /// Whether the user has asked to abort (Cancel) or a stop signal has arrived.
    bool abortRequested() const;
    /// Whether a stop signal has arrived.
    bool stopRequested() const;
    /// Normal end of the work (also after an abort): default cursor, timer
    /// stopped, estimate "finished.", not busy.
    void finish();
    /// After finish(), a completed file: completion shown; for encryption and
    /// decryption the display stays (OK enabled) only for a single-file selection.
    void complete();
    /// A file that could not be processed: default cursor, timer stopped, not
    /// busy, display hidden.
    void fail();

    /// How the work on an encrypted or decrypted file ended.
    enum class Outcome { Completed, Aborted, Failed };
    /// Ends an encryption or decryption: finish(), then complete() for a
    /// completed file (result 0); after an abort nothing more when Cancel has
    /// hidden the display already, else (a stop signal) the display is hidden;
    /// fail() after a failure (result 1). The failure record is the caller's.
    int end(Outcome outcome);

private:
    void showPercent(unsigned percent);
    bool eventsDue();
    void runEvents();

    void setBusy(bool busy);

    Kind m_kind;
    const FileJob& m_job;
    ProgressTarget& m_display;
    unsigned m_lastPercent = 0;
    std::chrono::steady_clock::time_point m_lastEvents;
};

} // namespace velk
