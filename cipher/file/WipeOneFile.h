#pragma once

#include "FileJob.h"

#include <string>

namespace velk {

/// Destroys a file: 35 overwriting passes with the patterns of WipePatterns.h,
/// each flushed to the device before the next, then deletion. Result 0 when the
/// file was overwritten and deleted; 1 when not (it may then be partly
/// overwritten).
///
/// The path must be absolute and name a regular file of any size; a symbolic
/// link is never followed (nor wiped). A file nobody may write (no write bit at
/// all) is read-only and refused untouched, even for root. A file another
/// process holds open is refused untouched (a write lease is taken and held for
/// the whole wipe); one that another process opens during the wipe (the lease
/// breaks) is left after the current pass, partly overwritten (FileFailure
/// OpenedMidWipe, which the batch's report names). A pass writes the size
/// rounded up to whole sectors, the 3-byte cycle restarting at every sector,
/// bypassing the page cache where the file system allows (O_DIRECT), else with
/// synchronous writes (O_DSYNC).
///
/// Where the file system keeps the old contents out of the passes' reach
/// (OverwriteReach.h: copy-on-write, shared extents, journalled data), the file
/// is still overwritten and deleted, but the result is 1 with FileFailure
/// OldContentsRemain: it was not wiped.
///
/// Drives the job's progress display; a wipe cannot be cancelled, not even by a
/// stop signal (the caller stops after it). Shows no message. The outcome says
/// why a call failed.
FileOutcome wipeFile(const std::string& path, const FileJob& job);

/// Foresees, without writing, whether wipeFile on the regular file at `path`
/// would reach its old contents; false when its file system is known to keep
/// them out of reach (copy-on-write, shared extents, journalled data). True
/// when the file cannot be looked at: the wipe then finds out itself.
bool wipeWillReachOldContents(const std::string& path);

} // namespace velk
