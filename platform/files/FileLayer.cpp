#include "FileLayer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velk {
namespace {

FileLayer g_real;
FileLayer* g_layer = &g_real;

template <typename Call>
auto retryOnInterrupt(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

std::size_t readSysfsBlockSize(const std::string& file)
{
    std::ifstream in(file);
    unsigned long size = 0;
    if (in >> size && size >= 512 && (size & (size - 1)) == 0)
        return size;
    return 0;
}

// The logical block size of the device holding the file; a partition keeps its
// queue settings in the whole disk's folder one level up.
std::size_t blockDeviceSectorSize(dev_t device)
{
    const std::string base = "/sys/dev/block/" + std::to_string(major(device)) + ":" +
                             std::to_string(minor(device));
    if (std::size_t size = readSysfsBlockSize(base + "/queue/logical_block_size"))
        return size;
    return readSysfsBlockSize(base + "/../queue/logical_block_size");
}

} // namespace

int FileLayer::open(const std::string& path, int flags, mode_t mode)
{
    return retryOnInterrupt([&] { return ::open(path.c_str(), flags, mode); });
}

ssize_t FileLayer::read(int fd, void* data, std::size_t size)
{
    return retryOnInterrupt([&] { return ::read(fd, data, size); });
}

ssize_t FileLayer::write(int fd, const void* data, std::size_t size)
{
    return retryOnInterrupt([&] { return ::write(fd, data, size); });
}

ssize_t FileLayer::pread(int fd, void* data, std::size_t size, off_t offset)
{
    return retryOnInterrupt([&] { return ::pread(fd, data, size, offset); });
}

ssize_t FileLayer::pwrite(int fd, const void* data, std::size_t size, off_t offset)
{
    return retryOnInterrupt([&] { return ::pwrite(fd, data, size, offset); });
}

int FileLayer::fsync(int fd) { return ::fsync(fd); }
int FileLayer::fdatasync(int fd) { return ::fdatasync(fd); }
int FileLayer::close(int fd) { return ::close(fd); }
int FileLayer::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileLayer::lstat(const std::string& path, struct stat* st) { return ::lstat(path.c_str(), st); }
int FileLayer::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileLayer::rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str());
}

int FileLayer::linkOpenFile(int fd, const std::string& to)
{
    // The /proc link needs no privilege; AT_EMPTY_PATH serves where /proc is
    // missing but only with CAP_DAC_READ_SEARCH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH);
}

int FileLayer::unlink(const std::string& path) { return ::unlink(path.c_str()); }

int FileLayer::fcntl(int fd, int command, int argument)
{
    return retryOnInterrupt([&] { return ::fcntl(fd, command, argument); });
}

std::size_t FileLayer::sectorSize(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 &&
        (sx.stx_mask & STATX_DIOALIGN) && sx.stx_dio_offset_align >= 512)
        return sx.stx_dio_offset_align;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        if (std::size_t size = blockDeviceSectorSize(st.st_dev))
            return size;
    return 512;
}

void setFileLayer(FileLayer* layer)
{
    g_layer = layer ? layer : &g_real;
}

FileLayer& fileLayer()
{
    return *g_layer;
}

} // namespace velk
