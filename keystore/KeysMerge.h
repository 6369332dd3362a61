#pragma once

#include "KeyStore.h"

#include <cstdint>
#include <vector>

namespace velk {

/// Whether two records are one key: the same identifier, algorithm, key bytes (the
/// first 8 of a DES key, all 24 of a Triple DES key), creation date and comment
/// texts. What follows a text's terminating zero and the Link bytes carry nothing.
/// With `ignoreId` the identifiers may differ (a key renumbered on saving).
bool sameKey(const KeyRecord& a, const KeyRecord& b, bool ignoreId = false);

/// The smallest identifier above `counter` that is not 0 and not in `used`.
std::uint32_t nextFreeKeyId(std::uint32_t counter, const std::vector<std::uint32_t>& used);

/// A key of this window's that took another identifier on saving, since the file
/// already held another key with its own.
struct RenumberedKey {
    std::uint32_t from;
    std::uint32_t to;
};

/// What saving one window's keys into a keys file that others may have written
/// since the window read it comes to. The window read `base` from the file (empty
/// when it read nothing of that file), now holds `mine`, and the file now holds
/// `onDisk`. The result keeps every key of the file except the ones this window
/// removed, and adds the keys this window added (a key the file already holds is
/// not added twice): a save never drops a key that another window put there.
struct KeysMerge {
    /// The records to write: the file's own in file order, then this window's new
    /// keys in order of creation. Identifiers of the new keys are unique in it.
    KeyStore result;
    /// Keys the file holds that the window never read (added by another window).
    std::vector<std::uint32_t> keptFromFile;
    /// Keys the window read that the file no longer holds (removed by another
    /// window); they are not put back.
    std::vector<std::uint32_t> removedInFile;
    std::vector<RenumberedKey> renumbered;
    /// The highest identifier handed out, raised past every renumbered key.
    std::uint32_t counter = 0;

    /// Whether anything beyond this window's own changes happened.
    bool mergedOthers() const
    {
        return !keptFromFile.empty() || !removedInFile.empty() || !renumbered.empty();
    }
};

/// Merges as described at KeysMerge; `counter` is the highest identifier handed
/// out so far, from which a colliding new key takes its new one.
KeysMerge mergeKeys(const KeyStore& base, const KeyStore& mine, const KeyStore& onDisk,
                    std::uint32_t counter);

} // namespace velk
