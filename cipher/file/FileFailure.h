#pragma once

#include <string>

namespace velk {

/// Why a per-file call (encryption, decryption, verification, wipe) failed. Each
/// call fills its own and hands it back in its FileOutcome; a front end that can
/// say more (the command line, the batch reports) reads it there.
struct FileFailure {
    enum class Reason {
        None,            ///< the last call succeeded
        Declined,        ///< the user kept the existing output
        Cancelled,       ///< Cancel, or a stop signal
        NotRegularFile,  ///< a folder, link, device or pipe where a file belongs
        NotAbsolute,     ///< a wipe of a relative path
        ReadOnly,        ///< no write permission for anyone: not wiped
        InUse,           ///< another process has the file open
        OpenedMidWipe,   ///< another process opened the file during the wipe: partly overwritten
        OldContentsRemain, ///< overwritten and deleted, but the file system keeps the old contents elsewhere
        NoOutputName,    ///< nothing of the name remains for the output
        Changed,         ///< the input was grown, cut or rewritten while it was read
        NotEncrypted,    ///< a decryption input without the magic
        Damaged,         ///< lengths or flags no encrypted file can have
        WrongKey,        ///< wrong key or damaged file: the check value or the last block's count fails
        OutputIsInput,   ///< the output name leads to the input itself
        ForeignLink,     ///< the output name is another user's symbolic link: not followed
        System,          ///< the system call's error number says why
    };
    Reason reason = Reason::None;
    int error = 0; ///< errno of the failing call, for Reason::System
};

/// Records why the running call fails in `failure`; the error number only
/// counts for System.
void recordFileFailure(FileFailure& failure, FileFailure::Reason reason, int error = 0);

/// Records the system error `error` (an errno value).
void recordSystemFailure(FileFailure& failure, int error);

/// After an encryption or decryption that did not complete: Cancelled when it
/// was aborted, else the failure its failing step recorded, else the output's
/// error `outputError` (errno of its failing call).
void recordUnfinishedRun(FileFailure& failure, bool aborted, int outputError);

/// A short lower-case text for a user: "no space left on device", "read-only
/// file", "cancelled", ...; empty for Reason::None.
std::string describeFileFailure(const FileFailure& failure);

} // namespace velk
