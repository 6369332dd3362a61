#include "ViewCopyFolder.h"

#include "LeftoverFiles.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace velk {
namespace {

constexpr char kLockName[] = "viewing.lock";

int openLock()
{
    const std::string folder = privateTempFolder();
    if (folder.empty())
        return -1;
    return ::open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// flock waits through signals that interrupt it.
bool lockFile(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

ViewingLock::ViewingLock() : m_fd(openLock())
{
    if (m_fd >= 0 && !lockFile(m_fd, LOCK_SH)) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ViewingLock::~ViewingLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void wipeLeftoverViewCopies()
{
    const int fd = openLock();
    if (fd < 0)
        return;
    if (lockFile(fd, LOCK_EX | LOCK_NB)) {
        wipeLeftoversIn(privateTempFolder(), [](std::string_view name) {
            return name.starts_with(kViewCopyPrefix) && name.size() > sizeof kViewCopyPrefix - 1;
        });
    }
    ::close(fd);
}

} // namespace velk
