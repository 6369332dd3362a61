#pragma once

#include "session/Services.h"

namespace velk::test {

// The code under test gets its services passed in; tests hand it testServices(),
// whose every service forwards to the scripted double of its kind that is alive
// at the moment of the call (each double routes itself for its lifetime), else
// to the default of a program without windows. So a test may script its answers
// before or after the windows or the session it drives are made. They have no
// help viewer: a test that needs one sets `help` of its own copy.

/// Services that forward to the routed doubles.
Services testServices();

/// Routes the calls of testServices()' kind to `service`; null: the default again.
void routeMessages(MessageBoxService* service);
void routeDialogs(FileDialogService* service);
void routeCursor(CursorService* service);
void routeLauncher(LaunchService* service);
void routeDisplay(ProgressTarget* service);

/// The double routed now, or the default, of each kind.
MessageBoxService& routedMessages();
ProgressTarget& routedDisplay();

} // namespace velk::test
