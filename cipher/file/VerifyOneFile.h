#pragma once

#include "FileJob.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk {

/// What VerifyOneFile found out about one encrypted file.
enum class VerifyResult {
    Intact,    ///< the check value matches: the key opens it, no byte changed
    Unchecked, ///< no check value (another writer's or an older file) and nothing
               ///< proves the key wrong: neither a wrong key nor a change can be told
    Failed,    ///< the failure record says why: NotEncrypted, Damaged, WrongKey, ...
};

/// Checks whether `key` opens `path` and whether it is intact, by the same rules
/// as a decryption, writing nothing and showing nothing. A key-check value that
/// differs refuses the key before any cipher block is read; otherwise the cipher
/// blocks are only hashed, never deciphered. Without a check value only a padded
/// last block is deciphered, to test its ValidCount. `abort` ends it as
/// Cancelled. Why it failed goes to `failure`: WrongKey for another key, Damaged
/// when the key is right (its key-check value matches) but bytes changed.
VerifyResult verifyFile(const std::string& path, const FileKey& key, const AbortToken& abort,
                        FileFailure& failure);

/// Which of several keys opens a file.
struct KeySearch {
    /// Intact: `key` opens it and no byte changed. Failed with WrongKey: none of
    /// the keys opens it (or, for a file with an HMAC tag, it was changed); with
    /// Damaged: `key` opens it but bytes changed; else as verifyFile. Unchecked:
    /// no check value, so no key can be named.
    VerifyResult result = VerifyResult::Failed;
    std::optional<std::size_t> key; ///< index into the keys searched
    std::uint8_t checkVersion = 0;  ///< of the file's check value; 0 none (or unread)
};

/// Looks for the key of `keys` that opens `path`, and checks the file under it
/// as verifyFile does. A file with a key-check value is read once for its header
/// and once under the key it names; one with an HMAC tag once under all keys.
KeySearch findOpeningKey(const std::string& path, const std::vector<FileKey>& keys, const AbortToken& abort,
                         FileFailure& failure);

/// From the key-check value alone (the file's header, no cipher block): the index
/// of the first of `keys` that opens `path`; none when none does, or when the
/// file has no key-check value or cannot be read.
std::optional<std::size_t> keyCheckMatch(const std::string& path, const std::vector<FileKey>& keys);

} // namespace velk
