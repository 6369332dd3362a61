/*
 * Passes file operations through a replaceable object to the Linux system calls, and works out
 * facts about an open file that take several lookups. Callers fetch the current layer with
 * fileLayer() and call its virtual methods, so an installed subclass can step in. Mount options,
 * and the sector size when statx gives none, are found through the file's device number under /sys
 * and /proc.
 */
#include "FileLayer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <memory>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velk {
namespace {

FileLayer g_real;
FileLayer* g_layer = &g_real;

// Repeats a call that a signal interrupted. errno is looked at only after a negative result, since
// success may leave an old value there.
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
    // Zero sends the caller on to its next source. 4096 & 4095 is 0, so 4096 passes; 520 & 519 is
    // 512, so 520 is refused.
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
    // The device entry is a symbolic link, so the kernel takes ".." from the partition's real
    // folder and arrives at the disk's, not at /sys/dev/block.
    return readSysfsBlockSize(base + "/../queue/logical_block_size");
}

// Extents asked for per FIEMAP call; a fragmented file takes several calls.
constexpr std::uint32_t kExtentsPerCall = 256;

std::string deviceNumber(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The super options of the mount whose device is `device`: the field after the
// file system type, past the " - " that ends the optional fields.
std::string superOptions(dev_t device)
{
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = deviceNumber(device);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, number;
        if (!(fields >> id >> parent >> number) || number != wanted)
            continue;
        // The optional fields vary in number, so the separator is searched for, not counted to.
        // From "36 35 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw,discard" the result is
        // "rw,discard".
        const auto separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type, source, options;
        if (tail >> type >> source >> options)
            return options;
    }
    return {};
}

// ext4 lists every option, defaults included, under the device's kernel name.
std::string ext4Options(dev_t device)
{
    char target[256];
    const std::string link = "/sys/dev/block/" + deviceNumber(device);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminator, which is why the call above leaves one byte spare.
    target[n] = '\0';
    std::string name = target;
    // A link ending in "/sda/sda1" gives "sda1"; without a slash, npos + 1 wraps to 0 and the
    // whole name stays.
    name = name.substr(name.rfind('/') + 1);
    std::ifstream in("/proc/fs/ext4/" + name + "/options");
    std::string options;
    for (std::string line; std::getline(in, line);)
        options += (options.empty() ? "" : ",") + line;
    return options;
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
// Not retried on EINTR: Linux has released the descriptor by then, and a second close could hit
// one that another thread has just been given.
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
    // Without AT_SYMLINK_FOLLOW the call would try to link the /proc entry itself instead of the
    // open file.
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
    // A kernel that does not know this request leaves the mask bit clear, and an alignment of 0
    // means no direct I/O; both go on to the device lookup.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 &&
        (sx.stx_mask & STATX_DIOALIGN) && sx.stx_dio_offset_align >= 512)
        return sx.stx_dio_offset_align;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        if (std::size_t size = blockDeviceSectorSize(st.st_dev))
            return size;
    return 512;
}

int FileLayer::mapExtents(int fd, std::vector<FileExtent>& extents)
{
    extents.clear();
    const std::size_t bytes = sizeof(struct fiemap) + kExtentsPerCall * sizeof(struct fiemap_extent);
    // Allocated as 64-bit words so that the structures are aligned, with the byte count rounded up
    // to whole words.
    std::unique_ptr<std::uint64_t[]> storage(new std::uint64_t[(bytes + 7) / 8]);
    auto* map = reinterpret_cast<struct fiemap*>(storage.get());
    std::uint64_t next = 0;
    std::uint32_t flags = FIEMAP_FLAG_SYNC; // once is enough
    for (;;) {
        std::memset(map, 0, bytes);
        map->fm_start = next;
        map->fm_length = FIEMAP_MAX_OFFSET - next;
        map->fm_flags = flags;
        map->fm_extent_count = kExtentsPerCall;
        // A failure in a later round leaves the extents of earlier rounds in the vector, so its
        // contents count only when 0 is returned.
        if (retryOnInterrupt([&] { return ::ioctl(fd, FS_IOC_FIEMAP, map); }) != 0)
            return -1;
        flags = 0;
        // An empty file or one that is all hole ends here, which also keeps back() below from
        // running on an empty vector.
        if (map->fm_mapped_extents == 0)
            return 0;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& e = map->fm_extents[i];
            extents.push_back({e.fe_logical, e.fe_physical, e.fe_length, e.fe_flags});
        }
        const FileExtent& last = extents.back();
        // The second test stops a round that made no headway, which would otherwise repeat
        // forever. If the last extent starts at 8192 and is 4096 long, the next round begins at
        // 12288.
        if ((last.flags & FIEMAP_EXTENT_LAST) || last.logical + last.length <= next)
            return 0;
        next = last.logical + last.length;
    }
}

int FileLayer::fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }

int FileLayer::inodeFlags(int fd, unsigned& flags)
{
    int value = 0; // the kernel reads and writes an int, whatever the macro says
    if (::ioctl(fd, FS_IOC_GETFLAGS, &value) != 0)
        return -1;
    // Set only on success; after a failure the caller's value is unchanged.
    flags = static_cast<unsigned>(value);
    return 0;
}

std::string FileLayer::mountOptions(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    std::string options = superOptions(st.st_dev);
    // The lists are joined without removing duplicates: "rw" and "rw,data=ordered" give
    // "rw,rw,data=ordered".
    if (const std::string more = ext4Options(st.st_dev); !more.empty())
        options += (options.empty() ? "" : ",") + more;
    return options;
}

void setFileLayer(FileLayer* layer)
{
    // Only the pointer is kept, so the layer must outlive its use here.
    g_layer = layer ? layer : &g_real;
}

FileLayer& fileLayer()
{
    return *g_layer;
}

} // namespace velk
