#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

/// What the per-file engine calls (encryption, decryption, wipe) tell the progress
/// display and its one-second timer. The engine owns the order of the calls and
/// the shared state of ProgressState.h; a target only shows. The calls come from
/// the thread the work runs on: the windows hand the engine a target that carries
/// them over to the window thread (QueuedProgressTarget.h); the command line and
/// the tests pass their own; with none nothing is shown.
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;

    /// Start of a file: show the display for `path` at 0% with the estimate
    /// "Undefined.", caption "Processing file...", Cancel disabled; OK disabled too
    /// unless `keepOkButton` (the wipe leaves OK as it was).
    virtual void startFile(const std::string& path, bool keepOkButton) = 0;
    /// The processing loop is about to begin: enable Cancel when `cancellable`
    /// and start the one-second timer.
    virtual void beginProcessing(bool cancellable) = 0;
    /// A percentage greater than the last one shown for this file.
    virtual void showPercent(unsigned percent) = 0;
    /// Stops the one-second timer.
    virtual void stopTimer() = 0;
    /// The estimate text "finished.".
    virtual void showFinished() = 0;
    /// Successful end: 100%, Cancel disabled, OK enabled as asked, caption
    /// "Processing file... COMPLETED!".
    virtual void showCompleted(bool okEnabled) = 0;
    /// Hides the display.
    virtual void hideDisplay() = 0;
    /// `done` of `total` bytes of an encryption or decryption are done; told at
    /// least whenever the percentage grows, so the display can work out a rate
    /// and the time still needed.
    virtual void showBytes(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
    /// A wipe is about to run pass `pass` (from 0) of `passes`.
    virtual void showPass(unsigned pass, unsigned passes) { (void)pass, (void)passes; }
    /// The command's file `number` (from 1) of `count` is about to start.
    virtual void showFileCount(std::size_t number, std::size_t count) { (void)number, (void)count; }
};

/// A target that shows nothing.
ProgressTarget& silentProgressTarget();

} // namespace velk
