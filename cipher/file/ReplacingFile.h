#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace velk {

/// A file that replaces whatever lies at its final path only once it is complete:
/// it is written under a fresh name beside the final path (created exclusively,
/// never through a symbolic link), flushed to the device and renamed into place.
/// Until commit() succeeds the old file stays as it was; a failed write, a discard
/// or the destructor removes the temporary file.
class ReplacingFile {
public:
    /// How the finished file's permissions are chosen.
    enum class Access {
        LikeExisting, ///< those of the file it replaces, else 0666 less the umask
        OwnerOnly,    ///< 0600
    };

    ReplacingFile(std::string finalPath, Access access);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Creates the temporary file; false (errno set) when it cannot be created.
    bool create();
    /// Appends all bytes; false when any could not be written.
    bool write(const void* data, std::size_t size);
    /// Asks the device to start writing out what was written so far, without
    /// waiting for it, so that the flush of commit() finds little left to do.
    void startWriteback();
    /// Writes bytes at an offset already written (a header filled in last).
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size);
    /// Flushes, closes and renames into place; false (temporary file removed,
    /// old file untouched) when any step fails.
    bool commit();
    /// Removes the temporary file; the old file stays.
    void discard();

    const std::string& temporaryPath() const { return m_tempPath; }

private:
    mode_t finalMode() const;

    std::string m_finalPath;
    std::string m_tempPath;
    Access m_access;
    int m_fd = -1;
};

} // namespace velk
