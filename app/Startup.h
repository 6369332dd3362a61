#pragma once

namespace velk {

class Session;

/// The main program from the settings load to the confirmed exit, on an existing
/// application object, with the program's one session (its services set). A start with arguments only
/// shows where the commands are; a second start of the same user raises the first
/// instance's window and ends. Returns the process exit code: 0, or
/// kStoppedBySignalBase + N after stop signal N (see installStopSignalHandlers).
int runMainProgram(Session& session, bool startedWithArguments);

/// What a start with arguments shows: the commands are in the context menu.
inline constexpr const char* kSelectActionText = "Please select an action by right-clicking on file.";

/// Added to the number of the signal that ended the program.
inline constexpr int kStoppedBySignalBase = 128;

} // namespace velk
