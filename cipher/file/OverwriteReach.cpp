#include "OverwriteReach.h"

#include <algorithm>
#include <cstdint>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sstream>

namespace velk {
namespace {

// Extents whose contents have no blocks of their own that an overwrite in place
// would reach: shared with another file or a snapshot, not yet placed or placed
// where the file system will not say, compressed, or kept inside metadata.
constexpr std::uint32_t kOutOfReachFlags = FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_UNKNOWN |
                                           FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_ENCODED |
                                           FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL |
                                           FIEMAP_EXTENT_NOT_ALIGNED;

// File systems that never overwrite data in place (f_type of statfs).
constexpr std::uint32_t kBtrfsMagic = 0x9123683E;
constexpr std::uint32_t kZfsMagic = 0x2FC12FC1;
constexpr std::uint32_t kBcachefsMagic = 0xCA451A4E;
constexpr std::uint32_t kNilfsMagic = 0x3434;
constexpr std::uint32_t kF2fsMagic = 0xF2F52010;
// Network file systems: the server's file system decides where an overwrite
// lands, and the common ones on file servers (ZFS, btrfs) never put it in place.
constexpr std::uint32_t kNfsMagic = 0x6969;
constexpr std::uint32_t kCifsMagic = 0xFF534D42;
constexpr std::uint32_t kSmb2Magic = 0xFE534D42;

// Judged by type alone, where the file system maps no extents (or for the
// forecast, which cannot watch a pass).
bool copyOnWriteFileSystem(int fd)
{
    struct statfs st {};
    if (fileLayer().fstatfs(fd, &st) != 0)
        return false;
    const auto type = static_cast<std::uint32_t>(st.f_type);
    for (std::uint32_t magic : {kBtrfsMagic, kZfsMagic, kBcachefsMagic, kNilfsMagic, kF2fsMagic,
                                kNfsMagic, kCifsMagic, kSmb2Magic})
        if (type == magic)
            return true;
    return false;
}

bool hasInodeFlag(int fd, unsigned flag)
{
    unsigned flags = 0;
    return fileLayer().inodeFlags(fd, flags) == 0 && (flags & flag) != 0;
}

// Data that passes through ext4's journal leaves copies there: the whole file
// system mounted data=journal, or this file marked so (chattr +j).
bool dataJournalled(int fd)
{
    std::istringstream options(fileLayer().mountOptions(fd));
    for (std::string option; std::getline(options, option, ',');)
        if (option == "data=journal")
            return true;
    return hasInodeFlag(fd, FS_JOURNAL_DATA_FL);
}

bool anyOutOfReach(const std::vector<FileExtent>& extents)
{
    return std::any_of(extents.begin(), extents.end(),
                       [](const FileExtent& e) { return (e.flags & kOutOfReachFlags) != 0; });
}

// Whether every byte of `before` that held data is, in `after`, still at the
// same place on the device and in no extent out of reach. Ranges that were
// holes or unwritten before held nothing and may go anywhere.
bool staysInPlace(const std::vector<FileExtent>& before, const std::vector<FileExtent>& after)
{
    const auto endOf = [](const FileExtent& e) { return e.logical + e.length; };
    for (const FileExtent& old : before) {
        if (old.flags & FIEMAP_EXTENT_UNWRITTEN)
            continue;
        std::uint64_t at = old.logical;
        // The first extent after that ends past `at`.
        auto it = std::upper_bound(after.begin(), after.end(), at,
                                   [&](std::uint64_t offset, const FileExtent& e) { return offset < endOf(e); });
        while (at < endOf(old)) {
            if (it == after.end() || it->logical > at || (it->flags & kOutOfReachFlags))
                return false;
            if (it->physical + (at - it->logical) != old.physical + (at - old.logical))
                return false;
            at = std::min(endOf(old), endOf(*it));
            ++it;
        }
    }
    return true;
}

} // namespace

void OverwriteReach::lookBeforeFirstPass(int fd)
{
    if (dataJournalled(fd)) {
        m_reaches = false;
        return;
    }
    if (fileLayer().mapExtents(fd, m_before) != 0) {
        m_reaches = !copyOnWriteFileSystem(fd);
        return;
    }
    m_mapped = true;
    m_reaches = !anyOutOfReach(m_before);
}

void OverwriteReach::lookAfterFirstPass(int fd)
{
    if (!m_reaches || !m_mapped)
        return;
    std::vector<FileExtent> after;
    // Mapped before but not now: where the passes went cannot be shown.
    m_reaches = fileLayer().mapExtents(fd, after) == 0 && staysInPlace(m_before, after);
}

void OverwriteReach::lookWithoutWriting(int fd)
{
    struct stat st {};
    if (fileLayer().fstat(fd, &st) != 0 || st.st_size == 0)
        return;
    std::vector<FileExtent> extents;
    const bool mapped = fileLayer().mapExtents(fd, extents) == 0;
    if (dataJournalled(fd) || (mapped && anyOutOfReach(extents)))
        m_reaches = false;
    // btrfs and bcachefs overwrite a file marked no-copy-on-write in place.
    else if (copyOnWriteFileSystem(fd))
        m_reaches = mapped && hasInodeFlag(fd, FS_NOCOW_FL);
}

} // namespace velk
