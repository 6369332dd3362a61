#include "ViewCopyFolder.h"

#include "LeftoverFiles.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk {
namespace {

// What an earlier VELK held, shared, while it viewed, and took exclusively to
// remove its leftovers.
constexpr char kLegacyLockName[] = "viewing.lock";
// A start that removes the fresh folder before it is locked makes us try again.
constexpr int kFolderAttempts = 8;

// flock waits through signals that interrupt it.
bool lockFile(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int openFolderAt(int parentFd, const char* name)
{
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isViewFolderName(std::string_view name)
{
    return name.starts_with(kViewFolderPrefix) && name.size() > sizeof kViewFolderPrefix - 1;
}

bool isLegacyCopyName(std::string_view name)
{
    return name.starts_with(kViewCopyPrefix) && name.size() > sizeof kViewCopyPrefix - 1;
}

std::vector<std::string> namesIn(int folderFd)
{
    std::vector<std::string> names;
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// A folder whose lock nobody holds: its viewing process has ended, whatever way.
void wipeIfStale(int baseFd, const std::string& base, const std::string& name)
{
    const int fd = openFolderAt(baseFd, name.c_str());
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && lockFile(fd, LOCK_EX | LOCK_NB)) {
        // Everything in it is a copy or the unfinished form of one.
        wipeLeftoversIn(base + name + "/",
                        [](std::string_view entry) { return entry != "." && entry != ".."; });
        ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

void wipeLegacyCopies(int baseFd, const std::string& base)
{
    // Without the lock file no earlier VELK has ever viewed here.
    const int fd = ::openat(baseFd, kLegacyLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (lockFile(fd, LOCK_EX | LOCK_NB))
        wipeLeftoversIn(base, isLegacyCopyName);
    ::close(fd);
}

} // namespace

ViewCopyFolder::ViewCopyFolder()
{
    // The private folder refuses to be anything but ours alone.
    m_error = EACCES;
    const std::string base = privateTempFolder();
    if (base.empty())
        return;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        std::string folder = base + kViewFolderPrefix + "XXXXXX";
        if (!::mkdtemp(folder.data())) {
            m_error = errno;
            return;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A start that listed the folder before it was locked may have taken it
        // for a leftover and removed it: then it is no longer at its name.
        struct stat opened {};
        struct stat named {};
        if (lockFile(fd, LOCK_EX) && ::fstat(fd, &opened) == 0 &&
            ::lstat(folder.c_str(), &named) == 0 && sameFile(opened, named)) {
            m_fd = fd;
            m_path = folder + "/";
            m_error = 0;
            return;
        }
        ::close(fd);
    }
}

ViewCopyFolder::~ViewCopyFolder()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so no start sees it half gone; a copy that
    // could not be wiped keeps it, and the next start finds it unlocked.
    ::rmdir(m_path.c_str());
    ::close(m_fd);
}

void wipeStaleViewCopies()
{
    const std::string base = privateTempFolder();
    if (base.empty())
        return;
    const int baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return;
    for (const std::string& name : namesIn(baseFd))
        if (isViewFolderName(name))
            wipeIfStale(baseFd, base, name);
    wipeLegacyCopies(baseFd, base);
    ::close(baseFd);
}

} // namespace velk
