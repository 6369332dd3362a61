#include "InputFile.h"

#include "FileFailure.h"
#include "platform/files/FileLayer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace velk {

InputFile::~InputFile()
{
    if (m_fd >= 0)
        fileLayer().close(m_fd);
}

bool InputFile::open(const std::string& path)
{
    // Non-blocking, so that a pipe at the path cannot hang the open.
    m_fd = fileLayer().open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        recordSystemFailure(errno);
        return false;
    }
    struct stat st {};
    const bool stated = fileLayer().fstat(m_fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        if (stated)
            recordFileFailure(FileFailure::Reason::NotRegularFile);
        else
            recordSystemFailure(errno);
        fileLayer().close(m_fd);
        m_fd = -1;
        return false;
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_mode = st.st_mode & 0777;
    return true;
}

ssize_t InputFile::readFull(void* data, std::size_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t n = fileLayer().read(m_fd, bytes + total, size - total);
        if (n < 0) {
            recordSystemFailure(errno);
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

ssize_t InputFile::readAt(void* data, std::size_t size, std::uint64_t offset) const
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t n = fileLayer().pread(m_fd, bytes + total, size - total, static_cast<off_t>(offset + total));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

} // namespace velk
