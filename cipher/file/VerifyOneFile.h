#pragma once

#include "FileJob.h"

#include <string>

namespace velk {

/// What VerifyOneFile found out about one encrypted file.
enum class VerifyResult {
    Intact,    ///< the check value matches: the current key opens it, no byte changed
    Unchecked, ///< no check value (another writer's or an older file) and nothing
               ///< proves the key wrong; damage cannot be told
    Failed,    ///< the failure record says why: NotEncrypted, Damaged, WrongKey, ...
};

/// Checks whether `key` opens `path` and whether it is intact, by the same rules
/// as a decryption, writing nothing and showing
/// nothing. For a file with a check value the cipher blocks are only hashed,
/// never deciphered; without one only a padded last block is deciphered, to test
/// its ValidCount. `abort` ends it as Cancelled. Why it failed goes to `failure`.
VerifyResult verifyFile(const std::string& path, const FileKey& key, const AbortToken& abort,
                        FileFailure& failure);

} // namespace velk
