#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velk {

/// The name a finished file has for the moment before it replaces the file
/// `name` in the same folder: ".NAME.XXXXXXXXXX.velk-part" (NAME cut to at most
/// 200 bytes, ten random letters and digits), unpredictable so that nobody can
/// prepare it in advance. A name of this form proves nothing: what a killed run
/// left is known by the journal of temporaries alone (TemporaryJournal.h).
std::string temporaryNameFor(const std::string& name);

/// Whether `name` has the form temporaryNameFor gives.
bool isTemporaryName(std::string_view name);

/// Overwrites the file `name` in the open folder `folderFd` once with zeros,
/// flushes it and removes it, but only when it is provably a leftover: a regular
/// file of the real user with one link that no process has open (a write lease is
/// granted, which also keeps others out while it is overwritten) and that still
/// lies under that name once the lease is held. The overwrite goes through the
/// installed FileLayer. True when it was wiped.
bool wipeLeftoverFile(int folderFd, const std::string& name);

/// Wipes every file in `folder` whose name passes `matches` with wipeLeftoverFile.
/// Files that do not prove to be leftovers stay untouched.
void wipeLeftoversIn(const std::string& folder, const std::function<bool(std::string_view)>& matches);

} // namespace velk
