#include "WipeOneFile.h"

#include "FileFailure.h"
#include "FileProgress.h"
#include "OverwriteReach.h"
#include "WipePatterns.h"
#include "platform/files/FileLayer.h"
#include "platform/progress/ProgressState.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace velk {
namespace {

// Bytes per write call: many sectors at once, so a pass costs a few system calls
// instead of one per sector, while every byte written stays as prescribed.
constexpr std::size_t kWipeWriteBytes = 1024 * 1024;
// Buffers for O_DIRECT are aligned at least to a memory page.
constexpr std::size_t kMinimumAlignment = 4096;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The open file under wipe; the lease goes with the descriptor.
class WipeTarget {
public:
    explicit WipeTarget(FileFailure& failure) : m_failure(failure) {}
    ~WipeTarget() { close(); }

    // Opens for writing without following a link: unbuffered where the file
    // system accepts O_DIRECT (tmpfs refuses it), else synchronous writes.
    bool open(const std::string& path)
    {
        constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        m_fd = fileLayer().open(path, kFlags | O_DIRECT);
        if (m_fd < 0 && errno == EINVAL)
            m_fd = fileLayer().open(path, kFlags | O_DSYNC);
        if (m_fd < 0)
            recordSystemFailure(m_failure, errno);
        return m_fd >= 0;
    }

    // Exclusive use: a write lease is granted only while no other descriptor has
    // the file open, and other opens wait while we hold it. File systems without
    // leases (or a file we do not own) give no such guarantee and are wiped as
    // Unix tools do. The lease-break notice is sent as SIGURG, which is ignored
    // by default, instead of SIGIO, which would end the process.
    bool takeLease()
    {
        fileLayer().fcntl(m_fd, F_SETSIG, SIGURG);
        if (fileLayer().fcntl(m_fd, F_SETLEASE, F_WRLCK) == 0) {
            m_leased = true;
            return true;
        }
        if (errno != EAGAIN && errno != EBUSY)
            return true;
        recordFileFailure(m_failure, FileFailure::Reason::InUse);
        return false;
    }

    // Another process opened the file since the lease was granted: the kernel
    // then starts breaking the lease and reports the type it is breaking to.
    bool leaseLost()
    {
        return m_leased && fileLayer().fcntl(m_fd, F_GETLEASE, 0) != F_WRLCK;
    }

    int fd() const { return m_fd; }

    bool close()
    {
        if (m_fd < 0)
            return true;
        if (m_leased)
            fileLayer().fcntl(m_fd, F_SETLEASE, F_UNLCK);
        m_leased = false;
        const bool closed = fileLayer().close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

    FileFailure& failure() const { return m_failure; }

private:
    FileFailure& m_failure;
    int m_fd = -1;
    bool m_leased = false;
};

// Fills every sector of the buffer with the pattern, the cycle starting afresh
// at each sector boundary.
void fillWithPattern(std::uint8_t* buffer, std::size_t size, std::size_t sector,
                     const WipePattern& pattern)
{
    for (std::size_t start = 0; start < size; start += sector)
        for (std::size_t j = 0; j < sector; ++j)
            buffer[start + j] = pattern[j % 3];
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset,
              FileFailure& failure)
{
    while (size > 0) {
        const ssize_t n = fileLayer().pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n <= 0) {
            recordSystemFailure(failure, n == 0 ? EIO : errno);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// All 35 passes over `rounded` bytes (the size in whole sectors). Stops after a
// pass during which another process opened the file: the file is then in use,
// as one refused at the start is, and the kernel lets the opener in after its
// lease-break time whatever the wipe does. `reach` looks at where the file's
// blocks lie before the first pass and once it is on the device.
bool overwrite(WipeTarget& target, std::uint64_t rounded, std::size_t sector,
               const WipePatterns& patterns, FileProgress& progress, OverwriteReach& reach)
{
    const int fd = target.fd();
    FileFailure& failure = target.failure();
    const std::size_t writeBytes = std::max(sector, kWipeWriteBytes / sector * sector);
    const std::size_t bufferBytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(writeBytes, rounded));
    void* memory = nullptr;
    if (const int error = posix_memalign(&memory, std::max(sector, kMinimumAlignment), bufferBytes)) {
        recordSystemFailure(failure, error);
        return false;
    }
    std::unique_ptr<void, FreeDeleter> owned(memory);
    auto* buffer = static_cast<std::uint8_t*>(memory);

    reach.lookBeforeFirstPass(fd);
    for (unsigned pass = 0; pass < kWipePasses; ++pass) {
        progress.reportPass(pass);
        fillWithPattern(buffer, bufferBytes, sector, patterns[pass]);
        for (std::uint64_t offset = 0; offset < rounded; offset += bufferBytes) {
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes, rounded - offset));
            if (!writeAll(fd, buffer, size, offset, failure))
                return false;
        }
        if (fileLayer().fdatasync(fd) != 0) {
            recordSystemFailure(failure, errno);
            return false;
        }
        if (target.leaseLost()) {
            recordFileFailure(failure, FileFailure::Reason::OpenedMidWipe);
            return false;
        }
        if (pass == 0)
            reach.lookAfterFirstPass(fd);
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool wipeWillReachOldContents(const std::string& path)
{
    const int fd = fileLayer().open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return true;
    OverwriteReach reach;
    struct stat st {};
    if (fileLayer().fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        reach.lookWithoutWriting(fd);
    fileLayer().close(fd);
    return reach.reachesOldContents();
}

FileOutcome wipeFile(const std::string& path, const FileJob& job)
{
    FileOutcome outcome;
    FileFailure& failure = outcome.failure;
    const WipePatterns patterns = drawWipePatterns();

    // A relative path has no defined volume, as a path without drive letter.
    struct stat named {};
    if (path.empty() || path.front() != '/') {
        recordFileFailure(failure, FileFailure::Reason::NotAbsolute);
        return outcome;
    }
    if (fileLayer().lstat(path, &named) != 0) {
        recordSystemFailure(failure, errno);
        return outcome;
    }
    if (!S_ISREG(named.st_mode)) {
        recordFileFailure(failure, FileFailure::Reason::NotRegularFile);
        return outcome;
    }
    // Read-only for everyone: what the user marked so is not destroyed, even
    // by root, whom the permission bits alone would not stop.
    if ((named.st_mode & 0222) == 0) {
        recordFileFailure(failure, FileFailure::Reason::ReadOnly);
        return outcome;
    }

    WipeTarget target(failure);
    struct stat opened {};
    if (!target.open(path) || fileLayer().fstat(target.fd(), &opened) != 0 ||
        !sameFile(named, opened) || !target.takeLease()) {
        if (failure.reason == FileFailure::Reason::None)
            recordSystemFailure(failure, ESTALE); // the name leads to another file now
        target.close();
        return outcome;
    }
    const std::size_t sector = fileLayer().sectorSize(target.fd());
    const auto size = static_cast<std::uint64_t>(opened.st_size);

    FileProgress progress(FileProgress::Kind::Wipe, job);
    OverwriteReach reach;
    if (size > 0) {
        progress.start(path);
        progress.beginProcessing();
        const std::uint64_t rounded = (size + sector - 1) / sector * sector;
        if (!overwrite(target, rounded, sector, patterns, progress, reach)) {
            target.close();
            progress.fail();
            return outcome;
        }
    }

    // Delete what was wiped, not a file put in its place meanwhile.
    struct stat now {};
    const bool closed = target.close();
    bool deleted = false;
    if (closed && fileLayer().lstat(path, &now) == 0) {
        if (!sameFile(now, opened))
            errno = ESTALE;
        else
            deleted = fileLayer().unlink(path) == 0;
    }
    if (!deleted) {
        recordSystemFailure(failure, errno);
        progress.fail();
        return outcome;
    }
    progress.finish();
    progress.complete();
    // Overwritten and deleted as far as that goes, but not wiped: the old
    // contents stay on the device until the file system reuses their blocks.
    if (!reach.reachesOldContents()) {
        recordFileFailure(failure, FileFailure::Reason::OldContentsRemain);
        return outcome;
    }
    return outcome;
}

} // namespace velk
