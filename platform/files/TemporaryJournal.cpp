#include "TemporaryJournal.h"

#include "LeftoverFiles.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velk {
namespace {

constexpr char kJournalName[] = "temporaries.journal";
constexpr char kNewJournalSuffix[] = ".new";
constexpr char kEntered = '+';
constexpr char kForgotten = '-';
// Ends every line: a line cut short by a kill or a full disk lacks it, and a
// path cut short must never be taken for a whole one.
constexpr char kLineEnd[] = ".";
// Far beyond what any run appends between two starts; a longer journal is not ours.
constexpr off_t kMaxJournalBytes = 16 * 1024 * 1024;
// An appender retries while sweeps keep replacing the journal under it.
constexpr int kOpenAttempts = 64;

// Who made an entry: a pid alone could since belong to another process.
struct ProcessStamp {
    std::string boot;
    long pid = 0;
    unsigned long long start = 0; // clock ticks after boot; 0 when unknown
};

std::string readBootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    in >> id;
    return id.empty() ? std::string("-") : id;
}

// Field 22 of /proc/PID/stat; the command name before it may hold spaces and
// parentheses, so fields are counted from the last ')'.
unsigned long long processStart(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;)
        ++i;
    unsigned long long start = 0;
    fields >> start;
    return start;
}

const ProcessStamp& ownStamp()
{
    static const ProcessStamp stamp{readBootId(), static_cast<long>(::getpid()),
                                    processStart(::getpid())};
    return stamp;
}

// A forked child inherits the static; it must enter its own pid.
ProcessStamp currentStamp()
{
    ProcessStamp stamp = ownStamp();
    if (stamp.pid != ::getpid())
        stamp = {stamp.boot, static_cast<long>(::getpid()), processStart(::getpid())};
    return stamp;
}

bool stillRunning(const ProcessStamp& stamp)
{
    if (stamp.boot != ownStamp().boot || stamp.pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(stamp.pid), 0) != 0 && errno != EPERM)
        return false;
    // Unknown start times (no /proc) leave only the pid to go by.
    const unsigned long long start = processStart(stamp.pid);
    return stamp.start == 0 || start == 0 || start == stamp.start;
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

bool fromHex(const std::string& hex, std::string& bytes)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : {hex[i], hex[i + 1]}) {
            const char* at = std::strchr("0123456789abcdef", c);
            if (!at || c == '\0')
                return false;
            value = value * 16 + static_cast<int>(at - "0123456789abcdef");
        }
        bytes += static_cast<char>(value);
    }
    return true;
}

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return {};
    return std::string(cwd) + "/" + path;
}

// The journals a sweep reads; entries go into the first.
std::vector<std::string> journalPaths()
{
    std::vector<std::string> paths;
    for (const std::string& folder : {stateFolder(), privateTempFolder()})
        if (!folder.empty())
            paths.push_back(folder + kJournalName);
    return paths;
}

bool lockJournal(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool ownRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

// Opens the journal at `path` locked, and only once the lock is held on the file
// that still lies at that name (a sweep may have renamed a new one over it).
// -1 with errno set when it cannot be had.
int openLockedJournal(const std::string& path, int flags)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0)
            return -1;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || !ownRegularFile(opened)) {
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        if (!lockJournal(fd)) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool writeAll(int fd, const std::string& text)
{
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void flushFolderOf(const std::string& path)
{
    const int folder = ::open(path.substr(0, path.rfind('/') + 1).c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Appends one line, flushed when `durably`; false with errno set.
bool appendLine(const std::string& line, bool durably)
{
    const std::vector<std::string> paths = journalPaths();
    if (paths.empty()) {
        errno = ENOENT;
        return false;
    }
    const int fd = openLockedJournal(paths.front(), O_RDWR | O_APPEND | O_CREAT);
    if (fd < 0)
        return false;
    struct stat before {};
    bool written = ::fstat(fd, &before) == 0;
    // A line left unfinished must not swallow the start of this one.
    char last = '\n';
    if (written && before.st_size > 0 && ::pread(fd, &last, 1, before.st_size - 1) == 1 && last != '\n')
        written = writeAll(fd, "\n");
    written = written && writeAll(fd, line);
    if (written && durably) {
        written = ::fdatasync(fd) == 0;
        // A journal made just now must itself be found after a power cut.
        if (written && before.st_size == 0)
            flushFolderOf(paths.front());
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return written;
}

struct Entry {
    ProcessStamp owner;
    std::string path;
    bool forgotten = false;
};

// The entries still outstanding in `text`, oldest first; lines that do not
// parse are dropped.
std::vector<Entry> outstandingEntries(const std::string& text)
{
    std::vector<Entry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        std::string hex;
        std::string end;
        std::string extra;
        Entry entry;
        fields >> kind;
        if (kind.size() != 1)
            continue;
        if (kind[0] == kEntered) {
            if (fields >> entry.owner.boot >> entry.owner.pid >> entry.owner.start >> hex >> end &&
                !(fields >> extra) && end == kLineEnd && fromHex(hex, entry.path))
                entries.push_back(std::move(entry));
        } else if (kind[0] == kForgotten && fields >> hex >> end && !(fields >> extra) &&
                   end == kLineEnd && fromHex(hex, entry.path)) {
            for (Entry& earlier : entries)
                if (earlier.path == entry.path)
                    earlier.forgotten = true;
        }
    }
    std::erase_if(entries, [](const Entry& e) { return e.forgotten; });
    return entries;
}

std::string entryLine(const ProcessStamp& owner, const std::string& path)
{
    return std::string(1, kEntered) + " " + owner.boot + " " + std::to_string(owner.pid) + " " +
           std::to_string(owner.start) + " " + toHex(path) + " " + kLineEnd + "\n";
}

// Wipes the leftover at `path` when it lies there; true when nothing of it
// remains under that name.
bool wipeLeftoverAt(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    const std::string folder = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    wipeLeftoverFile(folderFd, name);
    struct stat st {};
    const bool gone = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    ::close(folderFd);
    return gone;
}

// Replaces the journal at `path` (locked by the caller) with `text`, through a
// new file renamed into place so that a kill leaves one journal or the other.
void rewriteJournal(const std::string& path, const std::string& text)
{
    const std::string fresh = path + kNewJournalSuffix;
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (written && ::rename(fresh.c_str(), path.c_str()) == 0)
        flushFolderOf(path);
    else
        ::unlink(fresh.c_str());
}

void sweepJournal(const std::string& path)
{
    const int fd = openLockedJournal(path, O_RDONLY);
    if (fd < 0)
        return;
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && st.st_size <= kMaxJournalBytes) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    std::string kept;
    for (const Entry& entry : outstandingEntries(text))
        if (stillRunning(entry.owner) || !wipeLeftoverAt(entry.path))
            kept += entryLine(entry.owner, entry.path);
    if (kept != text)
        rewriteJournal(path, kept);
    ::close(fd);
}

} // namespace

std::string temporaryJournalPath()
{
    const std::vector<std::string> paths = journalPaths();
    return paths.empty() ? std::string() : paths.front();
}

bool journalTemporary(const std::string& path)
{
    const std::string absolute = absolutePath(path);
    if (absolute.empty())
        return false;
    return appendLine(entryLine(currentStamp(), absolute), true);
}

void forgetTemporary(const std::string& path, bool durably)
{
    const std::string absolute = absolutePath(path);
    if (!absolute.empty())
        appendLine(std::string(1, kForgotten) + " " + toHex(absolute) + " " + kLineEnd + "\n", durably);
}

void wipeJournaledTemporaries()
{
    for (const std::string& path : journalPaths())
        sweepJournal(path);
}

} // namespace velk
