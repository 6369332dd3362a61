#pragma once

#include "FileFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>

class QWidget;

namespace velk {

class ProgressTarget;

/// The key a per-file call works with: the algorithm (0 = DES, any other value
/// Triple DES) and the 24 key bytes, which stay the caller's.
struct FileKey {
    std::uint32_t algorithm = 0;
    const std::uint8_t* bytes = nullptr; ///< 24 bytes
};

/// How DecryptOneFile names its output.
enum DecryptMode : int {
    DecryptBeside = 0, ///< the path without its last five characters, asking first
    DecryptForView = 1, ///< ViewTempPath(path, viewFolder), mode 0600, replaced without a question
};

/// What an encryption or decryption does with an output that exists already.
enum class OverwritePolicy {
    Ask,     ///< "Output file already exists: ... Overwrite?" through the message boxes
    Replace, ///< replaces it unasked
    Keep,    ///< keeps it unasked: the call fails as Declined
};

/// The shared progress variables a call writes while the display's timer counts
/// and reads them. Null members are not written (nor, for `elapsed`, read: 0).
struct ProgressVariables {
    bool* busy = nullptr;                ///< a per-file operation is running
    std::uint32_t* elapsed = nullptr;    ///< whole seconds counted by the display's timer
    std::uint32_t* remaining = nullptr;  ///< the latest estimate of the seconds still needed
};

/// What ends an encryption or decryption early. A wipe is never cut short.
struct AbortToken {
    /// Set when the user confirmed Cancel (the display then hid itself); cleared
    /// at the start of each encryption or decryption. Null: no Cancel.
    bool* cancel = nullptr;
    /// Whether a stop signal (SIGINT, SIGTERM, SIGHUP) has arrived. Null: none can.
    bool (*stop)() = nullptr;

    bool cancelled() const { return cancel && *cancel; }
    bool stopped() const { return stop && stop(); }
    bool requested() const { return cancelled() || stopped(); }
};

/// Everything a per-file call needs besides the path and the key; the engine
/// reads no global of its own. A default job is silent, asks before replacing
/// and cannot be aborted.
struct FileJob {
    ProgressTarget* display = nullptr; ///< the progress display; null: nothing is shown
    ProgressVariables progress;
    AbortToken abort;
    OverwritePolicy overwrite = OverwritePolicy::Ask;
    /// Where a decryption writes (an encryption and a wipe ignore it).
    DecryptMode mode = DecryptBeside;
    /// The folder of a view copy (DecryptForView), with a trailing '/': one
    /// View's own, which nothing else writes into. Empty: no copy can be made.
    std::string viewFolder;
    /// Files of the command's selection: after a completed encryption or
    /// decryption the display is hidden when this is above 1, so a single file's
    /// completion stays on screen until OK.
    std::size_t selectionCount = 1;
    /// Owner of a message a call shows itself: the main window in the main
    /// program, none in the shell extension. Only handed on to the message-box
    /// service.
    QWidget* messageOwner = nullptr;
};

/// How one per-file call ended.
struct FileOutcome {
    int result = 0;      ///< 0 for success, 1 otherwise, as the batch commands count
    FileFailure failure; ///< why it failed; Reason::None on success
    /// A decryption that succeeded of a file without a check value (another
    /// writer's, or an older VELK's): a wrong key or a change cannot be told.
    bool unchecked = false;

    bool succeeded() const { return result == 0; }
};

} // namespace velk
