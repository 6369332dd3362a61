#pragma once

#include "cipher/file/FileProcedures.h"

#include <cstddef>
#include <string>

class QWidget;

namespace velk {

/// The job the programs' shared state describes: the installed progress display
/// (ProgressTarget.h), the shared progress variables (ProgressBusy,
/// ElapsedSeconds, RemainingSeconds), Cancel (AbortRequested) and the stop
/// signals as abort token, the overwrite question asked.
FileJob sharedFileJob(std::size_t selectionCount = 1, QWidget* messageOwner = nullptr);

/// The key in CurrentKey; valid while CurrentKey holds it.
FileKey currentFileKey();

/// The per-file procedures under the names the windows know, each a call of the
/// engine with CurrentKey and sharedFileJob(): a single-file selection, no owner
/// for the wipe's message. 0 for success, 1 otherwise.
int EncryptOneFile(const std::string& path);
int DecryptOneFile(const std::string& path, DecryptMode mode);
int WipeOneFile(const std::string& path);

} // namespace velk
