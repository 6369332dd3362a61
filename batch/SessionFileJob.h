#pragma once

#include "cipher/file/FileProcedures.h"
#include "session/Session.h"

namespace velk {

/// The job a session describes for work that reports to `display` (the
/// display as the thread of the work reaches it): the session's progress
/// variables (ProgressBusy, ElapsedSeconds, RemainingSeconds), Cancel
/// (AbortRequested) and the stop signals as abort token.
FileJob sessionFileJob(Session& session, ProgressTarget& display);

/// The key in `state`'s CurrentKey; valid while CurrentKey holds it.
FileKey currentFileKey(const SettingsState& state);

} // namespace velk
