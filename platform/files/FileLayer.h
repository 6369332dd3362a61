#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace velk {

/// Every call the per-file procedures and ReplacingFile make to the file system,
/// so that tests can make one of them fail (a full disk, a failed rename) or watch
/// the bytes a wipe writes. The base class makes the real system calls; a test derives from it,
/// overrides what it needs and installs itself with setFileLayer. Results and errno
/// are those of the system calls.
class FileLayer {
public:
    virtual ~FileLayer() = default;

    virtual int open(const std::string& path, int flags, mode_t mode = 0);
    virtual ssize_t read(int fd, void* data, std::size_t size);
    virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
    virtual int fsync(int fd);
    virtual int fdatasync(int fd);
    virtual int close(int fd);
    virtual int fstat(int fd, struct stat* st);
    virtual int lstat(const std::string& path, struct stat* st);
    virtual int fchmod(int fd, mode_t mode);
    virtual int rename(const std::string& from, const std::string& to);
    /// Gives the file open at `fd` (an unnamed O_TMPFILE file) the name `to`;
    /// fails with EEXIST when something lies there.
    virtual int linkOpenFile(int fd, const std::string& to);
    virtual int unlink(const std::string& path);
    /// fcntl with an integer argument (leases and their signal).
    virtual int fcntl(int fd, int command, int argument);
    /// Bytes per sector for unbuffered writes to the open file: the direct-I/O
    /// offset alignment statx reports, else the logical block size of the block
    /// device in sysfs, else 512.
    virtual std::size_t sectorSize(int fd);
};

/// Installs the layer used from now on; null restores the real one.
void setFileLayer(FileLayer* layer);

/// The layer in use.
FileLayer& fileLayer();

} // namespace velk
