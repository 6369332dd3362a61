#pragma once

#include "config/Config.h"
#include "session/Session.h"
#include "keystore/KeysFile.h"

#include <string>

class QWidget;

namespace velk {

// What the windows say about the stores' outcomes. The stores (keys files, the
// settings) only report; the programs show these messages through the message-box
// service, with the cursor the work calls for.

/// Shows the corruption message for TooShort and LengthMismatch (error icon,
/// caption "VELK"); returns whether one was shown.
bool reportKeysFileCorruption(MessageBoxService& messages, QWidget* owner, KeysFileOutcome outcome,
                              const std::string& path);

/// LoadConfig of the session with the hourglass while the current key is looked
/// up, then its problem, if any, in an error box owned by `owner` (none in the
/// main program at start). On the window thread.
ConfigLoadResult LoadConfigShowingProblems(Session& session, QWidget* owner);

/// SaveConfig; a record that could not be stored shows the save error owned by
/// `owner`. Returns whether the record was stored.
bool SaveConfigShowingError(Session& session, QWidget* owner);

/// SaveConfigOnExit; a write that was tried and failed shows the save error.
void SaveConfigOnExitShowingError(Session& session, QWidget* owner);

} // namespace velk
