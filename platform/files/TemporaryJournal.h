#pragma once

#include <string>

namespace velk {

/// The per-user journal of named temporary files: every file that ever lies
/// under a temporary name (a finished file waiting for its rename, or the whole
/// output where the file system refuses unnamed files) is entered here before
/// it gets that name, so that what a killed process leaves can be found in
/// whatever folder it lies, and nothing else is ever taken for a leftover.
///
/// The journal lives in stateFolder() (it must outlive a restart, as the files
/// it names do), or in privateTempFolder() where that cannot be had; it is the
/// user's alone (0600). Each entry carries the process that made it (boot, pid
/// and the process's start time, so that a reused pid does not pass for it).
/// Processes append under an exclusive lock on the journal; a sweep rewrites it
/// under the same lock and renames the new journal into place, and an appender
/// that finds its open journal replaced meanwhile writes again into the new one.

/// Enters `path` (made absolute from the working folder) for the running
/// process, written and flushed to the device before this returns. False
/// (errno set) when it could not be entered: the temporary must then not be
/// made.
bool journalTemporary(const std::string& path);

/// Records that `path` no longer lies under its temporary name (renamed into
/// place or removed), or never got it. `durably`: flushed as well, for a name
/// that something else now holds (the next sweep would otherwise wipe it).
void forgetTemporary(const std::string& path, bool durably = false);

/// Run at every start of every VELK program. Wipes (wipeLeftoverFile: overwrite,
/// flush, remove) each journalled temporary whose process has ended and that
/// still lies under its name, and drops its entry; the entries of living
/// processes, and files that are still in use, stay for a later start. Touches
/// no other file.
void wipeJournaledTemporaries();

/// The journal that entries go to; empty when no folder for it can be had.
std::string temporaryJournalPath();

} // namespace velk
