/*
 * Opens one regular file, remembers its size, mode, identity and times, and reads it either in
 * sequence or at given offsets. Both ways of reading share one loop that carries on after short
 * reads. open() has to succeed before the reads or unchanged(), which compares a fresh fstat with
 * the remembered values.
 */
#include "InputFile.h"

#include "FileFailure.h"
#include "platform/files/FileLayer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace velk {
namespace {

// Repeats one read step until `size` bytes or the end of the file; the count
// read, or -1 with errno set.
template <typename Step>
ssize_t readUntilEnd(void* data, std::size_t size, Step step)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t total = 0;
    while (total < size) {
        // The step gets the next free address, the bytes left and the bytes done: for 100 bytes
        // with 60 read, that is bytes + 60, 40 and 60.
        const ssize_t n = step(bytes + total, size - total, total);
        if (n < 0)
            return -1;
        // Zero means the end of the file; without the break the loop would never finish on a short
        // file.
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

} // namespace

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
        recordSystemFailure(m_failure, errno);
        return false;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one that will be read.
    const bool stated = fileLayer().fstat(m_fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        if (stated)
            recordFileFailure(m_failure, FileFailure::Reason::NotRegularFile);
        else
            recordSystemFailure(m_failure, errno);
        // Closed only after errno was recorded, since close may change it. The -1 keeps the
        // destructor from closing the same number again.
        fileLayer().close(m_fd);
        m_fd = -1;
        return false;
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_mode = st.st_mode & 0777;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_modified = st.st_mtim;
    m_changed = st.st_ctim;
    return true;
}

bool InputFile::unchanged() const
{
    const auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    struct stat st {};
    // A failed fstat counts as changed.
    return fileLayer().fstat(m_fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == m_size &&
           same(st.st_mtim, m_modified) && same(st.st_ctim, m_changed);
}

ssize_t InputFile::readFull(void* data, std::size_t size)
{
    // The done count is ignored because read() advances the descriptor's own position.
    const ssize_t got = readUntilEnd(data, size, [this](std::uint8_t* bytes, std::size_t left, std::size_t) {
        return fileLayer().read(m_fd, bytes, left);
    });
    if (got < 0)
        recordSystemFailure(m_failure, errno);
    return got;
}

ssize_t InputFile::readAt(void* data, std::size_t size, std::uint64_t offset) const
{
    return readUntilEnd(data, size, [this, offset](std::uint8_t* bytes, std::size_t left, std::size_t done) {
        // With offset 4096 and 1000 bytes done, the next read starts at 5096.
        return fileLayer().pread(m_fd, bytes, left, static_cast<off_t>(offset + done));
    });
}

} // namespace velk
