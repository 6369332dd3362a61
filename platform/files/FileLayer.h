#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <vector>

namespace velk {

/// One piece of a file as the file system maps it (FIEMAP): `length` bytes from
/// `logical` in the file lie at `physical` on the device; `flags` are the
/// FIEMAP_EXTENT_* bits (shared, inline, location unknown, last, ...).
struct FileExtent {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
    std::uint32_t flags = 0;
};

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
    /// The open file's extents in logical order, its dirty data flushed first so
    /// that every extent has its place on the device (FIEMAP with
    /// FIEMAP_FLAG_SYNC). -1 with errno where the file system maps none
    /// (EOPNOTSUPP, ENOTTY).
    virtual int mapExtents(int fd, std::vector<FileExtent>& extents);
    /// statfs of the open file's file system (its type in f_type).
    virtual int fstatfs(int fd, struct statfs* st);
    /// The open file's inode flags (FS_IOC_GETFLAGS: FS_NOCOW_FL,
    /// FS_JOURNAL_DATA_FL, ...); -1 with errno where the file system has none.
    virtual int inodeFlags(int fd, unsigned& flags);
    /// The options of the open file's file system as the kernel lists them,
    /// comma-separated: the super options in /proc/self/mountinfo and, for ext4,
    /// those in /proc/fs/ext4/DEVICE/options, which also name what the
    /// superblock makes the default (data=journal set with tune2fs). Empty when
    /// unknown.
    virtual std::string mountOptions(int fd);
};

/// Installs the layer used from now on; null restores the real one.
void setFileLayer(FileLayer* layer);

/// The layer in use.
FileLayer& fileLayer();

} // namespace velk
