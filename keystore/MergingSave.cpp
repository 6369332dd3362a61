/*
 * Runs one save as a locked read, merge and replace. The lock is a local object, so it spans every
 * step and is released on each return path; a busy lock or an unreadable or damaged file ends the
 * save before anything is written.
 */
#include "MergingSave.h"

#include "KeysFileLock.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace velk {

MergingSaveResult SaveKeysFileMerging(const std::string& path, const KeyStore& base,
                                      const KeyStore& mine, std::uint32_t counter)
{
    MergingSaveResult result;
    KeysFileLock lock(path);
    if (!lock.acquire()) {
        result.busy = true;
        return result;
    }
    KeyStore onDisk;
    std::uint32_t ignored = 0;
    const KeysFileOutcome read = LoadKeysFile(path, onDisk, ignored);
    if (read == KeysFileOutcome::CannotOpen) {
        // Only a file that is not there may be written without reading it first.
        struct stat st {};
        // errno is looked at only after stat has failed; a file that exists but could not be
        // loaded stops the save here.
        if (::stat(expandHome(path).c_str(), &st) == 0 || errno != ENOENT)
            return result;
    } else if (read != KeysFileOutcome::Loaded && read != KeysFileOutcome::NoRecords) {
        result.outcome = read;
        return result;
    }
    result.merge = mergeKeys(base, mine, onDisk, counter);
    FreeKeyStore(onDisk);
    result.outcome = SaveKeysFile(path, result.merge.result);
    return result;
}

} // namespace velk
