#pragma once

#include "config/ConfigRecord.h"
#include "keystore/KeyRecord.h"
#include "platform/secure/SecureObject.h"

namespace velk {

/// One program run's settings record and the key in use. The key lives in a
/// locked page kept out of core dumps (platform/secure/SecurePages.h) and is
/// wiped when the state ends.
class SettingsState {
    SecureObject<KeyRecord> m_key;

public:
    SettingsState() : CurrentKey(*m_key) {}
    SettingsState(const SettingsState&) = delete;
    SettingsState& operator=(const SettingsState&) = delete;

    /// The settings record, loaded once at start.
    ConfigRecord Config = defaultConfigRecord();
    /// The key in use, held in memory only; a key is loaded when its KeyId is non-zero.
    KeyRecord& CurrentKey;
    /// Whether CurrentKey holds the key that Config.CurrentKeyId names.
    bool CurrentKeyValid = false;
    /// LoadConfig met a settings database it could not read: Config holds the
    /// defaults instead of the user's stored settings.
    bool unreadableAtStart = false;
    /// The user saved options or chose a key: from now on the record is worth
    /// writing back even when the stored one could not be read.
    bool userWantsSave = false;
};

} // namespace velk
