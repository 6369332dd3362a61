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
/// in message boxes owned by `owner` (none in the main program at start). A settings
/// database that is busy, unreadable or damaged is not a first start: its problem is
/// shown, the defaults serve this run, and configUnreadableAtStart() turns true.
void LoadConfig(ConfigRecord& record, QWidget* owner = nullptr);

/// Whether LoadConfig met a settings database it could not read, so that the
/// record in memory holds the defaults instead of the user's stored settings.
bool configUnreadableAtStart();

/// Records that the user chose a key: from now on the record in memory is worth
/// writing back even when the stored one could not be read.
void noteKeyChosen();

/// Writes the record back; a key that cannot be created or opened, or a value that
/// cannot be written, shows the save error owned by `owner`. Returns whether the
/// record was stored.
bool SaveConfig(const ConfigRecord& record, QWidget* owner);

/// The save of a confirmed exit. While the stored record could not be read and the
/// user has neither saved options nor chosen a key, nothing is written: the
/// defaults in memory would replace the user's settings. Otherwise SaveConfig.
void SaveConfigOnExit(const ConfigRecord& record, QWidget* owner);

/// Wipes CurrentKey and clears CurrentKeyValid.
void ClearCurrentKey();

} // namespace velk
