#pragma once

#include "cipher/file/FileProcedures.h"

namespace velk {

/// The job the programs' shared state describes: the installed progress display
/// (ProgressTarget.h), the shared progress variables (ProgressBusy,
/// ElapsedSeconds, RemainingSeconds), Cancel (AbortRequested) and the stop
/// signals as abort token.
FileJob sharedFileJob();

/// The key in CurrentKey; valid while CurrentKey holds it.
FileKey currentFileKey();

} // namespace velk
