/*
 * Three-way merge of key records: what a window read, what it holds now and what the file holds
 * now. Records are paired one to one between the base and each of the other two, and the unpaired
 * ones show who added or removed what. The result starts as the file's records less this window's
 * removals, then takes this window's additions, renumbering those whose identifier is already
 * taken.
 */
#include "KeysMerge.h"

#include <algorithm>
#include <cstring>

namespace velk {
namespace {

// Pairs each record of `from` with the first unpaired same key of `to`; the
// flags tell which records of each side found a partner.
void pairKeys(const KeyStore& from, const KeyStore& to, std::vector<bool>& fromPaired,
              std::vector<bool>& toPaired)
{
    // Pairing is one to one so that duplicates count separately: two equal records in `from`
    // against one in `to` leave the second of `from` unpaired.
    fromPaired.assign(from.size(), false);
    toPaired.assign(to.size(), false);
    for (std::size_t i = 0; i < from.size(); ++i) {
        for (std::size_t j = 0; j < to.size(); ++j) {
            if (!toPaired[j] && sameKey(from[i], to[j])) {
                fromPaired[i] = toPaired[j] = true;
                break;
            }
        }
    }
}

} // namespace

bool sameKey(const KeyRecord& a, const KeyRecord& b, bool ignoreId)
{
    if ((!ignoreId && a.KeyId != b.KeyId) || a.Algorithm != b.Algorithm)
        return false;
    // For algorithm 0 only the first 8 key bytes are compared, so differences in the rest do not
    // make two keys.
    const std::size_t keyBytes = a.Algorithm != 0 ? sizeof a.KeyBytes : 8;
    return std::memcmp(a.KeyBytes, b.KeyBytes, keyBytes) == 0
           && fieldText(a.CreationDate, sizeof a.CreationDate)
                  == fieldText(b.CreationDate, sizeof b.CreationDate)
           && fieldText(a.Comment, sizeof a.Comment) == fieldText(b.Comment, sizeof b.Comment);
}

std::uint32_t nextFreeKeyId(std::uint32_t counter, const std::vector<std::uint32_t>& used)
{
    // With counter 5 and 6 and 7 in use this gives 8. At 0xFFFFFFFF the addition wraps to 0, which
    // the loop skips, and the search goes on from 1.
    std::uint32_t id = counter + 1;
    // Every step passes one identifier in use (or 0), so the loop ends.
    while (id == 0 || std::find(used.begin(), used.end(), id) != used.end())
        ++id;
    return id;
}

KeysMerge mergeKeys(const KeyStore& base, const KeyStore& mine, const KeyStore& onDisk,
                    std::uint32_t counter)
{
    KeysMerge merge;
    merge.counter = counter;

    std::vector<bool> baseKept;  // still in this window
    std::vector<bool> mineFromBase;
    pairKeys(base, mine, baseKept, mineFromBase);
    std::vector<bool> baseOnDisk;
    std::vector<bool> diskFromBase;
    pairKeys(base, onDisk, baseOnDisk, diskFromBase);

    for (std::size_t j = 0; j < onDisk.size(); ++j)
        if (!diskFromBase[j])
            merge.keptFromFile.push_back(onDisk[j].KeyId);
    for (std::size_t i = 0; i < base.size(); ++i)
        if (baseKept[i] && !baseOnDisk[i])
            merge.removedInFile.push_back(base[i].KeyId);

    // The file as it is now, less what this window removed from what it read.
    std::vector<bool> dropped(onDisk.size(), false);
    // A base record without a partner in `mine` was removed here. Each such record drops at most
    // one record of the file, and only one that was paired with the base, so another window's
    // additions stay.
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (baseKept[i])
            continue;
        for (std::size_t j = 0; j < onDisk.size(); ++j) {
            if (diskFromBase[j] && !dropped[j] && sameKey(base[i], onDisk[j])) {
                dropped[j] = true;
                break;
            }
        }
    }
    merge.result.reserve(onDisk.size() + mine.size());
    for (std::size_t j = 0; j < onDisk.size(); ++j)
        if (!dropped[j])
            merge.result.push_back(onDisk[j]);

    // Then what this window added, each identifier once in the file.
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mineFromBase[i])
            continue;
        const KeyRecord& added = mine[i];
        // The result also holds the additions placed so far, so equal new records within `mine`
        // are written once too.
        if (std::any_of(merge.result.begin(), merge.result.end(),
                        [&added](const KeyRecord& r) { return sameKey(r, added); }))
            continue;
        merge.result.push_back(added);
        KeyRecord& placed = merge.result.back();
        // The new record is already in the result and counts itself, hence more than 1 for a
        // clash.
        if (std::count_if(merge.result.begin(), merge.result.end(),
                          [&placed](const KeyRecord& r) { return r.KeyId == placed.KeyId; })
            > 1) {
            std::vector<std::uint32_t> used;
            used.reserve(merge.result.size());
            for (const KeyRecord& r : merge.result)
                used.push_back(r.KeyId);
            // If the file holds another window's key 3 and this window adds its own 3 with counter
            // 3, the added key becomes 4 and the counter rises to 4, so the next clash starts its
            // search above it.
            const std::uint32_t id = nextFreeKeyId(merge.counter, used);
            merge.renumbered.push_back({placed.KeyId, id});
            placed.KeyId = id;
        }
        if (placed.KeyId > merge.counter)
            merge.counter = placed.KeyId;
    }
    return merge;
}

} // namespace velk
