#pragma once

#include "FileFailure.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

class ProgressTarget;

/// The key a per-file call works with: the algorithm (0 = DES, any other value
/// Triple DES) and the 24 key bytes, which stay the caller's.
struct FileKey {
    std::uint32_t algorithm = 0;
    const std::uint8_t* bytes = nullptr; ///< 24 bytes
};

/// Where an encryption or decryption writes, decided by its caller before the
/// call: the engine asks nothing.
struct Destination {
    std::string path;
    /// A file already at `path` (or at the end of the user's own links there) is
    /// replaced; false: it is kept, and the call fails as Declined.
    bool replace = false;
    /// A view copy: owner-only (0600), never written through a link.
    bool privateCopy = false;
};

/// The shared progress variables a call writes while the display's timer counts
/// and reads them, from the window thread. Null members are not written (nor,
/// for `elapsed`, read: 0).
struct ProgressVariables {
    std::atomic<bool>* busy = nullptr;                ///< a per-file operation is running
    std::atomic<std::uint32_t>* elapsed = nullptr;    ///< whole seconds counted by the display's timer
    std::atomic<std::uint32_t>* remaining = nullptr;  ///< the latest estimate of the seconds still needed
};

/// What ends an encryption or decryption early. A wipe is never cut short.
struct AbortToken {
    /// Set when the user confirmed Cancel (the display then hid itself); cleared
    /// at the start of each encryption or decryption. Null: no Cancel.
    std::atomic<bool>* cancel = nullptr;
    /// Whether a stop signal (SIGINT, SIGTERM, SIGHUP) has arrived. Null: none can.
    bool (*stop)() = nullptr;

    bool cancelled() const { return cancel && cancel->load(); }
    bool stopped() const { return stop && stop(); }
    bool requested() const { return cancelled() || stopped(); }
};

/// Everything a per-file call needs besides its files and the key: where it
/// reports and what stops it. A default job is silent and cannot be aborted.
struct FileJob {
    ProgressTarget* display = nullptr; ///< the progress observer; null: nothing is shown
    ProgressVariables progress;
    AbortToken abort;
};

/// How one per-file call ended.
struct FileOutcome {
    FileFailure failure; ///< why it failed; Reason::None on success
    /// A decryption that succeeded of a file without a check value (another
    /// writer's, or an older VELK's): a wrong key or a change cannot be told.
    bool unchecked = false;

    bool succeeded() const { return failure.reason == FileFailure::Reason::None; }
    /// 0 for success, 1 otherwise, as the batch commands count.
    int result() const { return succeeded() ? 0 : 1; }
};

} // namespace velk
