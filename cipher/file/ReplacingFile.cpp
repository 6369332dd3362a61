/*
 * Builds the new contents in a temporary file next to the target and swaps it in with one rename.
 * A run goes from create() through write() and writeAt() to commit(), which picks the permissions,
 * flushes, closes and renames. The descriptor and the temporary path record how far it got:
 * create() sets both, and commit() or discard() empties them, so the destructor's discard() has
 * nothing left to do after a success.
 */
#include "ReplacingFile.h"

#include "FileLayer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/random.h>

namespace velk {
namespace {

constexpr int kCreateAttempts = 16;
// Leaves room for the dot and the suffix within the 255 bytes of a file name.
constexpr std::size_t kMaxNameInTemp = 200;

// A suffix nobody can predict, so that no one can prepare the name in advance.
std::string randomSuffix()
{
    std::uint8_t bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(std::rand());
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix;
    for (std::uint8_t b : bytes)
        suffix += kDigits[b % 62];
    return suffix;
}

// The umask without changing it (changing it would race with other threads).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line such as "Umask:" followed by a tab and 0022 is cut after its sixth character and read
    // as octal, giving 022; stoul skips the tab.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

} // namespace

ReplacingFile::ReplacingFile(std::string finalPath, Access access)
    : m_finalPath(std::move(finalPath)), m_access(access)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::create()
{
    // The temporary name stays in the target's own folder because rename cannot cross file
    // systems. For "/a/b.txt" it is "/a/.b.txt.", six characters and ".part"; a path without a
    // slash leaves the folder empty, which means the current directory.
    const auto slash = m_finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : m_finalPath.substr(0, slash + 1);
    const std::string name = (slash == std::string::npos ? m_finalPath : m_finalPath.substr(slash + 1))
                                 .substr(0, kMaxNameInTemp);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = folder + "." + name + "." + randomSuffix() + ".part";
        const int fd = fileLayer().open(
            candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = candidate;
            return true;
        }
        // Another suffix can only cure a name already taken, so other errors end the attempts at
        // once.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = fileLayer().write(m_fd, bytes, size);
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the caller.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReplacingFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // pwrite leaves the file position alone, so a later write() still appends where the last
        // one ended.
        const ssize_t n = fileLayer().pwrite(m_fd, bytes, size, static_cast<off_t>(offset));
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void ReplacingFile::startWriteback()
{
    // Only a hint: commit() still flushes, so a failure here changes nothing.
    if (m_fd >= 0)
        fileLayer().syncFileRange(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

mode_t ReplacingFile::finalMode() const
{
    if (m_access == Access::OwnerOnly)
        return 0600;
    struct stat old {};
    // lstat does not follow a link, so a link's target never lends its mode. The mask drops
    // setuid, setgid and sticky bits. With nothing regular there, a umask of 022 gives 0644.
    if (fileLayer().lstat(m_finalPath, &old) == 0 && S_ISREG(old.st_mode))
        return old.st_mode & 0777;
    return 0666 & ~currentUmask();
}

bool ReplacingFile::commit()
{
    if (m_fd < 0)
        return false;
    FileLayer& files = fileLayer();
    // The mode is set before the flush so that fsync covers it too. The close runs even after a
    // failure, and m_fd is reset so that discard() cannot close the same number twice.
    const bool written = files.fchmod(m_fd, finalMode()) == 0 && files.fsync(m_fd) == 0;
    const bool closed = files.close(m_fd) == 0;
    m_fd = -1;
    if (!written || !closed || files.rename(m_tempPath, m_finalPath) != 0) {
        discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0) {
        fileLayer().close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        fileLayer().unlink(m_tempPath);
        m_tempPath.clear();
    }
}

} // namespace velk
