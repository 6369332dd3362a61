#pragma once

#include <string>

namespace velk {

/// The path every spelling of one keys file comes to: "~/", "." and ".." and
/// symbolic links resolved; the name of a file not yet there kept as given.
std::string canonicalKeysPath(const std::string& path);

/// Keeps the user's VELK processes from saving one keys file at the same time: a
/// save holds it from reading the file on disk to replacing it, so that no save
/// reads a file that another is about to replace. The file itself cannot carry
/// the lock (a save puts a new file in its place), so the lock is a file in the
/// private temporary folder named after the keys file's full path, with every
/// symbolic link resolved. Writes nothing beside the keys file.
class KeysFileLock {
public:
    explicit KeysFileLock(const std::string& path);
    ~KeysFileLock();
    KeysFileLock(const KeysFileLock&) = delete;
    KeysFileLock& operator=(const KeysFileLock&) = delete;

    /// Takes the lock, waiting at most `waitMilliseconds` for another save to end.
    /// False only when another process held it all that time; where no lock file
    /// can be had at all (no private folder) the save goes on unguarded.
    bool acquire(int waitMilliseconds = 5000);

    /// The lock file's path for `path` (empty when there is no private folder).
    static std::string lockPathFor(const std::string& path);

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace velk
