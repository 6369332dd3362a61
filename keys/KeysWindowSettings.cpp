/*
 * Copies the key fields of a settings record into an independent value; raising its counter leaves
 * the record unchanged.
 */
#include "KeysWindowSettings.h"

#include "keystore/KeyRecord.h"

namespace velk {

KeysWindowSettings keysWindowSettingsFrom(const ConfigRecord& record)
{
    // Designated initialisers must keep the order in which the struct declares its members.
    return {.defaultKeysPath = fieldText(record.DefaultKeysPath, sizeof record.DefaultKeysPath),
            .defaultAlgorithm = record.DefaultAlgorithm,
            .currentKeyId = record.CurrentKeyId,
            .currentKeysPath = fieldText(record.CurrentKeysPath, sizeof record.CurrentKeysPath),
            .keyIdCounter = record.KeyIdCounter};
}

} // namespace velk
