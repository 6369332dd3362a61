#pragma once

#include <string>

namespace velk {

/// What VerifyOneFile found out about one encrypted file.
enum class VerifyResult {
    Intact,    ///< the check value matches: the current key opens it, no byte changed
    Unchecked, ///< no check value (another writer's or an older file) and nothing
               ///< proves the key wrong; damage cannot be told
    Failed,    ///< lastFileFailure() says why: NotEncrypted, Damaged, WrongKey, ...
};

/// Checks whether the current key (velk::CurrentKey) opens `path` and whether it
/// is intact, by the same rules as DecryptOneFile, writing nothing and showing
/// nothing. For a file with a check value the cipher blocks are only hashed,
/// never deciphered; without one only a padded last block is deciphered, to test
/// its ValidCount. A stop signal ends it as Cancelled.
VerifyResult VerifyOneFile(const std::string& path);

} // namespace velk
