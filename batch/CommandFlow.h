#pragma once

#include "session/Session.h"

#include <cstddef>
#include <string>
#include <vector>

class QWidget;

namespace velk {

/// The windows that own a command's messages.
struct CommandOwners {
    QWidget* window = nullptr;   ///< the window that ran the command: reports, failures
    QWidget* progress = nullptr; ///< the progress window: the wipe offer, Cancel's report, view copies
};

/// How a command over the selected files ended.
struct CommandResult {
    bool stopped = false;        ///< a stop signal ended it: nothing was asked or reported after
    std::size_t succeeded = 0;   ///< files done
    std::size_t failed = 0;      ///< files that failed, were declined or cancelled
    bool originalsWipeFailed = false; ///< a wipe of the originals after Yes failed or was stopped
    bool copyLeft = false;       ///< a view copy could not be wiped (the message said so)

    /// Whether everything the user asked for was done.
    bool complete() const { return !stopped && failed == 0 && !originalsWipeFailed && !copyLeft; }
};

/// The commands on the files a user selected, the same for the main window and
/// the file-manager menu: each runs the files with the session's current key
/// under the session's job (SessionFileJob.h), asks the overwrite question and
/// the wipe offer, and ends with the reports, through `services` (those of the
/// thread it runs on). A stop signal ends a command after the file it arrived
/// during, asking and reporting nothing more. They run on the thread of the
/// work; the windows start them through BackgroundWork.

/// The shape of the four commands below.
using SelectionCommand = CommandResult (*)(const std::vector<std::string>& files, const CommandOwners& owners,
                                           Session& session, const Services& services);

/// Encrypts each file into a `.velf` beside it, names every file not encrypted
/// with its reason, reports the files cancelled, and offers to wipe the
/// originals of those encrypted.
CommandResult encryptSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                               Session& session, const Services& services);

/// Decrypts each file beside it, names every file not decrypted (and the key of
/// the current keys file that opens one refused for a wrong key), warns of files
/// without check value, reports the files cancelled, and offers to wipe the
/// originals of those decrypted beyond doubt.
CommandResult decryptSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                               Session& session, const Services& services);

/// Wipes each file and reports the outcome. The warning before it is the caller's.
CommandResult wipeSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                            Session& session, const Services& services);

/// Shows each file through a view copy wiped after its viewer (ViewCopy.h),
/// names every file not shown and reports the files cancelled. The warning before
/// it is the caller's.
CommandResult viewSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                            Session& session, const Services& services);

} // namespace velk
