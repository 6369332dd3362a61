#pragma once

namespace velk {

/// The main program from the settings load to the confirmed exit, on an existing
/// application object with its services installed. A start with arguments only
/// shows where the commands are; a second start of the same user raises the first
/// instance's window and ends. Returns the process exit code (always 0).
int runMainProgram(bool startedWithArguments);

} // namespace velk
