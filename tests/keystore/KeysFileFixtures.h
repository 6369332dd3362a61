/*
 * Builds key records with predictable contents and lays them out as the bytes of a keys file, so
 * that a test can prepare or check a file without using the save code it is testing.
 */
#pragma once

#include "keystore/KeyRecord.h"

#include <cstring>
#include <string>
#include <vector>

namespace velk::test {

/// A record with recognisable contents.
inline KeyRecord makeKey(std::uint32_t id, std::uint32_t algorithm = 1,
                         const std::string& comment = "comment")
{
    KeyRecord r;
    // Clears the unused tail of each text field too, because tests compare whole records with
    // memcmp.
    std::memset(&r, 0, sizeof r);
    r.KeyId = id;
    setFieldText(r.CreationDate, sizeof r.CreationDate, "Mon 01 03 2004 14:22");
    setFieldText(r.Comment, sizeof r.Comment, comment);
    r.Algorithm = algorithm;
    for (int i = 0; i < 24; ++i)
        r.KeyBytes[i] = static_cast<std::uint8_t>(id * 31 + i);
    std::memcpy(r.Link, "LINK", 4);
    return r;
}

/// The bytes of a keys file: `header` as the length field, then the records.
inline std::string keysFileBytes(const std::vector<KeyRecord>& records, long long header = -1)
{
    // A negative header asks for the true length, so two records give 4 + 320 * 2 = 644.
    const std::uint32_t total = header >= 0 ? static_cast<std::uint32_t>(header)
                                            : static_cast<std::uint32_t>(4 + 320 * records.size());
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &total, 4);
    for (const KeyRecord& r : records)
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

} // namespace velk::test
