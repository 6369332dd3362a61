#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace velk {

/// The progress state of one program's per-file operations: the engine writes it
/// on the thread of the work, the progress window and its timer read it on the
/// window thread. Each program's session holds one.
struct ProgressState {
    /// A per-file operation is running.
    std::atomic<bool> ProgressBusy{false};
    /// The user confirmed Cancel; the running encryption or decryption stops at
    /// its next report of bytes done.
    std::atomic<bool> AbortRequested{false};
    /// Whole seconds since the operation started, counted by the timer ticks.
    std::atomic<std::uint32_t> ElapsedSeconds{0};
    /// The latest estimate of the seconds still needed.
    std::atomic<std::uint32_t> RemainingSeconds{0};

    /// One timer tick: adds a second to ElapsedSeconds.
    void countElapsedSecond() { ++ElapsedSeconds; }
};

/// Estimate after `done` of `total` bytes: elapsed × total ÷ done − elapsed, with an
/// intermediate wide enough for any 64-bit size; unchanged rate assumed. 0 while
/// nothing is done; saturates at the largest 32-bit value.
std::uint32_t estimateRemainingSeconds(std::uint32_t elapsed, std::uint64_t done,
                                       std::uint64_t total);

/// done × 100 ÷ total rounded down, never above 100; 0 for an empty total.
unsigned percentDone(std::uint64_t done, std::uint64_t total);

/// Number of overwriting passes of a wipe.
inline constexpr unsigned kWipePasses = 35;

/// Wipe estimate before pass `pass` (numbered from 0; the pass about to run counts
/// as done): elapsed × 35 ÷ (pass + 1) − elapsed.
std::uint32_t estimateWipeRemainingSeconds(std::uint32_t elapsed, unsigned pass);

/// Wipe percentage before pass `pass`: pass × 100 ÷ 35.
unsigned wipePercent(unsigned pass);

/// "Estimated remaining time: HH:MM:SS" for an estimate in seconds (hours are not
/// wrapped at 24).
std::string remainingTimeText(std::uint32_t seconds);

/// The remaining-time texts shown before the first tick and at the end.
inline constexpr const char* kRemainingUndefinedText = "Estimated remaining time: Undefined.";
inline constexpr const char* kRemainingFinishedText = "Estimated remaining time: finished.";

} // namespace velk
