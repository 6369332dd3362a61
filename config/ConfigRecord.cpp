/*
 * Builds the record used when no stored one serves, and checks and words the length limit of its
 * path fields.
 */
#include "config/ConfigRecord.h"

#include "keystore/KeyRecord.h"

#include <cstring>

namespace velk {

ConfigRecord defaultConfigRecord()
{
    ConfigRecord record;
    // Zeroes the counters and every byte of both path fields, since the record is stored as one
    // whole image.
    std::memset(&record, 0, sizeof record);
    record.DefaultAlgorithm = 1;
    record.CurrentAlgorithm = 1;
    setFieldText(record.DefaultKeysPath, sizeof record.DefaultKeysPath, configrecord::kDefaultKeysPath);
    setFieldText(record.CurrentKeysPath, sizeof record.CurrentKeysPath, configrecord::kDefaultKeysPath);
    return record;
}

bool fitsPathField(const std::string& path)
{
    // 255 bytes fit; 256 would leave no room for the terminating zero.
    return path.size() <= configrecord::kMaxPathBytes;
}

std::string pathTooLongText(const std::string& path)
{
    return "ERROR: The path\n" + path + "\nis too long. Paths of at most "
           + std::to_string(configrecord::kMaxPathBytes) + " bytes can be remembered.";
}

} // namespace velk
