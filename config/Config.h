#pragma once

#include "config/ConfigRecord.h"
#include "keys/KeyRecord.h"

class QWidget;

namespace velk {

/// The process-wide settings record, loaded once at start.
extern ConfigRecord Config;

/// The key in use, held in memory only; a key is loaded when its KeyId is non-zero.
extern KeyRecord CurrentKey;

/// Whether CurrentKey holds the key that Config.CurrentKeyId names.
extern bool CurrentKeyValid;

/// Fills `record` from the registry (or with the defaults) and re-establishes
/// CurrentKey and CurrentKeyValid from the keys file it names, reporting problems
/// in message boxes owned by `owner` (none in the main program at start).
void LoadConfig(ConfigRecord& record, QWidget* owner = nullptr);

/// Writes the record back; a key that cannot be created or opened shows the save
/// error owned by `owner`.
void SaveConfig(const ConfigRecord& record, QWidget* owner);

/// Wipes CurrentKey and clears CurrentKeyValid.
void ClearCurrentKey();

} // namespace velk
