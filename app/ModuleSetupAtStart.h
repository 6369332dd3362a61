#pragma once

#include <string>

class QWidget;

namespace velk {

class MessageBoxService;

/// The per-user step of an installation, done by the program itself because a
/// package writes nothing into users' homes: when this user's registry does not
/// name the context-menu module yet, `shellHost --setup` is started in the
/// background (the window stays responsive). A failure is reported in a warning
/// owned by `owner`, shown through `messages` (which must outlive `owner`), once
/// the setup has ended; success says nothing.
void startModuleSetupIfMissing(MessageBoxService& messages, QWidget* owner, const std::string& shellHost);

} // namespace velk
