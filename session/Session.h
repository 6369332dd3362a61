#pragma once

#include "config/SettingsState.h"
#include "platform/progress/ProgressState.h"
#include "session/Services.h"

namespace velk {

/// The state of one program run, in one place: the settings record and the key
/// in use (SettingsState, with the names Config, CurrentKey and CurrentKeyValid),
/// the progress state of its per-file operations, and the services it talks to
/// the user through. Each program's main makes one and hands it to what needs
/// it; a context-menu command makes its own, as the module's state lasts one
/// command. The key is wiped when the session ends.
class Session : public SettingsState {
public:
    explicit Session(const Services& services = {});
    ~Session();

    ProgressState progress;
    Services services;
};

} // namespace velk
