#include "ReplacingFile.h"

#include "FileLayer.h"
#include "LeftoverFiles.h"
#include "LinkChain.h"
#include "TemporaryJournal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

constexpr int kCreateAttempts = 16;

// The folder part with its trailing '/', empty for a bare name.
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string openableFolder(const std::string& folder)
{
    return folder.empty() ? std::string(".") : folder;
}

// Whether a hidden temporary name may stand in for an unnamed file: the file
// system or the kernel does not know O_TMPFILE.
bool unnamedFilesRefused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Repeats one write step until every byte is written; a step that writes nothing
// counts as an I/O error. On failure `error` takes errno.
template <typename Step>
bool writeFully(const void* data, std::size_t size, std::atomic<int>& error, Step step)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t done = 0;
    while (size > 0) {
        const ssize_t n = step(bytes, size, done);
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            error = errno;
            return false;
        }
        bytes += n;
        done += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ReplacingFile::ReplacingFile(std::string finalPath, Options options)
    : m_finalPath(std::move(finalPath)), m_options(options)
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::resolveTarget()
{
    m_targetPath = m_finalPath;
    if (!m_options.followLink)
        return true;
    const LinkChainEnd end = followOwnLinks(m_finalPath);
    if (end.foreignLink) {
        // What the kernel answers where fs.protected_symlinks refuses a link.
        errno = EACCES;
        return false;
    }
    if (end.error != 0) {
        errno = end.error;
        return false;
    }
    m_targetPath = end.path;
    return true;
}

bool ReplacingFile::create()
{
    discard();
    m_appended = 0;
    if (!createFile()) {
        m_error = errno;
        return false;
    }
    return true;
}

bool ReplacingFile::createFile()
{
    if (!resolveTarget())
        return false;
    const std::string folder = folderOf(m_targetPath);
    const std::string name = nameOf(m_targetPath);
    // Doomed outputs fail here, not after the whole file has been written.
    struct stat st {};
    if (name.empty() || (fileLayer().lstat(m_targetPath, &st) == 0 && S_ISDIR(st.st_mode))) {
        errno = EISDIR;
        return false;
    }
    const long nameMax = ::pathconf(openableFolder(folder).c_str(), _PC_NAME_MAX);
    if (m_targetPath.size() >= PATH_MAX ||
        (nameMax > 0 && name.size() > static_cast<std::size_t>(nameMax))) {
        errno = ENAMETOOLONG;
        return false;
    }

    const int fd = fileLayer().open(openableFolder(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        m_fd = fd;
        m_unnamed = true;
        return true;
    }
    if (!unnamedFilesRefused(errno))
        return false;
    return createNamed(folder, name);
}

bool ReplacingFile::createNamed(const std::string& folder, const std::string& name)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = folder + temporaryNameFor(name);
        // Entered before the name exists, so that a kill at any point after it
        // leaves a file the next start finds.
        if (!journalTemporary(candidate))
            return false;
        const int fd = fileLayer().open(
            candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_unnamed = false;
            m_tempPath = candidate;
            return true;
        }
        const int error = errno;
        forgetTemporary(candidate, error == EEXIST); // what lies there is not ours
        errno = error;
        if (error != EEXIST)
            return false;
    }
    return false;
}

bool ReplacingFile::write(const void* data, std::size_t size)
{
    // Counted step by step: a write that fails part-way has still moved the end.
    return writeFully(data, size, m_error, [this](const std::uint8_t* bytes, std::size_t left, std::uint64_t) {
        const ssize_t n = fileLayer().write(m_fd, bytes, left);
        if (n > 0)
            m_appended += static_cast<std::uint64_t>(n);
        return n;
    });
}

bool ReplacingFile::flushWritten()
{
    // A failed flush must fail the file: the error is reported to one flush only,
    // so the one in commit() could then succeed over lost bytes.
    if (m_fd < 0 || fileLayer().fdatasync(m_fd) == 0)
        return true;
    m_error = errno;
    return false;
}

bool ReplacingFile::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    return writeFully(data, size, m_error,
                      [this, offset](const std::uint8_t* bytes, std::size_t left, std::uint64_t done) {
                          return fileLayer().pwrite(m_fd, bytes, left, static_cast<off_t>(offset + done));
                      });
}

mode_t ReplacingFile::finalMode() const
{
    struct stat old {};
    if (m_options.keepExistingMode && fileLayer().lstat(m_targetPath, &old) == 0 &&
        S_ISREG(old.st_mode))
        return old.st_mode & 0777;
    return m_options.mode & 0777;
}

bool ReplacingFile::linkIntoPlace()
{
    FileLayer& files = fileLayer();
    if (files.linkOpenFile(m_fd, m_targetPath) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // Something lies at the name: a link can only make a new name, and the
    // rename then replaces the old file in one step.
    const std::string folder = folderOf(m_targetPath);
    const std::string name = nameOf(m_targetPath);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = folder + temporaryNameFor(name);
        if (!journalTemporary(candidate))
            return false;
        if (files.linkOpenFile(m_fd, candidate) != 0) {
            const int error = errno;
            forgetTemporary(candidate, error == EEXIST);
            errno = error;
            if (error == EEXIST)
                continue;
            return false;
        }
        const bool renamed = files.rename(candidate, m_targetPath) == 0;
        const int error = errno;
        if (!renamed)
            files.unlink(candidate);
        forgetTemporary(candidate);
        errno = error;
        return renamed;
    }
    errno = EEXIST;
    return false;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0) {
        errno = m_error = EBADF;
        return false;
    }
    FileLayer& files = fileLayer();
    // Under its temporary name the file keeps the owner-only mode it was made
    // with, and the descriptor stays open until it has its final name: a kill in
    // between leaves nothing that others may read, and the next start of any
    // program finds the leftover in the journal and wipes it.
    const mode_t mode = finalMode();
    bool placed = files.fsync(m_fd) == 0;
    if (placed && m_unnamed)
        placed = linkIntoPlace(); // an unnamed file has no other way in
    else if (placed)
        placed = files.rename(m_tempPath, m_targetPath) == 0;
    const int error = errno;
    if (!placed) {
        discard();
        errno = m_error = error;
        return false;
    }
    if (!m_tempPath.empty())
        forgetTemporary(m_tempPath);
    m_tempPath.clear();
    // In place now; a mode that cannot be set leaves the file owner-only, never
    // more open than asked.
    files.fchmod(m_fd, mode);
    files.close(m_fd);
    m_fd = -1;
    // The new name itself must survive a power cut too.
    const int folder = files.open(openableFolder(folderOf(m_targetPath)),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        files.fsync(folder);
        files.close(folder);
    }
    return true;
}

void ReplacingFile::discard()
{
    // The name goes first: while the descriptor is open, no sweep can wipe the
    // file (it is in use), so the entry is not forgotten while the name lasts.
    if (!m_tempPath.empty()) {
        fileLayer().unlink(m_tempPath);
        forgetTemporary(m_tempPath);
        m_tempPath.clear();
    }
    if (m_fd >= 0) {
        fileLayer().close(m_fd);
        m_fd = -1;
    }
}

} // namespace velk
