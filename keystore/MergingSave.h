#pragma once

#include "KeysFile.h"
#include "KeysMerge.h"

#include <string>

namespace velk {

/// How a merging save ended.
struct MergingSaveResult {
    /// Saved; CannotOpen when the new file could not be written or the file there
    /// cannot be read; TooShort or LengthMismatch when the file there is damaged
    /// (then nothing is written: it may still hold keys).
    KeysFileOutcome outcome = KeysFileOutcome::CannotOpen;
    /// Another save of the same file went on too long; nothing was written.
    bool busy = false;
    /// On Saved: what was written and what of others' it kept.
    KeysMerge merge;
};

/// Saves a window's keys without losing what another window wrote to the file
/// since this one read it. Under the file's KeysFileLock it reads the file as it
/// is now, merges (mergeKeys: `base` is what the window read from this same file,
/// empty when it read nothing of it) and replaces the file with the result.
MergingSaveResult SaveKeysFileMerging(const std::string& path, const KeyStore& base,
                                      const KeyStore& mine, std::uint32_t counter);

} // namespace velk
