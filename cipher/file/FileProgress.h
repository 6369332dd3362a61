#pragma once

#include "FileJob.h"

#include <cstdint>
#include <string>

namespace velk {

/// The progress protocol of one per-file operation, driving the job's progress
/// observer and progress variables in the fixed order the progress window relies
/// on. It runs on the thread of the work and only reports: it never waits for,
/// nor runs, the windows' events.
class FileProgress {
public:
    /// Encryption and decryption can be aborted and reset OK; a wipe does neither.
    enum class Kind { Cipher, Wipe };

    /// Reports for `job`, which must outlive this object.
    FileProgress(Kind kind, const FileJob& job);

    /// Start of a file: display prepared for `path`, state reset.
    void start(const std::string& path);
    /// The loop begins: Cancel enabled (not for a wipe) and the timer started.
    void beginProcessing();
    /// After some work of an encryption or decryption: estimate and percentage
    /// from bytes `done` of `total`. Returns true when the user has asked to
    /// abort (Cancel) or a stop signal has arrived.
    bool reportBytes(std::uint64_t done, std::uint64_t total);
    /// Before wipe pass `pass` (from 0): estimate and percentage.
    void reportPass(unsigned pass);
    /// Whether the user has asked to abort (Cancel) or a stop signal has arrived.
    bool abortRequested() const;
    /// Whether a stop signal has arrived.
    bool stopRequested() const;
    /// Normal end of the work (also after an abort): timer stopped, estimate
    /// "finished.", not busy.
    void finish();
    /// After finish(), a completed file: completion shown, with OK enabled for
    /// an encryption or decryption; a wipe's display is hidden.
    void complete();
    /// A file that could not be processed: timer stopped, not busy, display
    /// hidden.
    void fail();

    /// How the work on an encrypted or decrypted file ended.
    enum class Outcome { Completed, Aborted, Failed };
    /// Ends an encryption or decryption: finish(), then complete() for a
    /// completed file; after an abort nothing more when Cancel has hidden the
    /// display already, else (a stop signal) the display is hidden; fail() after
    /// a failure. The failure record is the caller's.
    void end(Outcome outcome);

private:
    void showPercent(unsigned percent);

    void setBusy(bool busy);

    Kind m_kind;
    const FileJob& m_job;
    ProgressTarget& m_display;
    unsigned m_lastPercent = 0;
};

} // namespace velk
