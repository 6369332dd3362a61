#include "LeftoverFiles.h"

#include "FileLayer.h"
#include "platform/secure/SystemRandom.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk {
namespace {

constexpr std::string_view kTemporaryEnd = ".velk-part";
constexpr std::size_t kRandomLength = 10;
// Leaves room for the dots, the random part and the end within a 255-byte name.
constexpr std::size_t kMaxNameInTemp = 200;
constexpr std::size_t kZeroBlock = 64 * 1024;

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool isDigit62(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool provablyOurs(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == getuid() && st.st_nlink == 1;
}

bool overwriteWithZeros(int fd, off_t size)
{
    static const char zeros[kZeroBlock] = {};
    for (off_t at = 0; at < size;) {
        const auto chunk = static_cast<std::size_t>(std::min<off_t>(size - at, kZeroBlock));
        const ssize_t n = fileLayer().pwrite(fd, zeros, chunk, at);
        if (n <= 0)
            return false;
        at += n;
    }
    return fileLayer().fdatasync(fd) == 0;
}

} // namespace

std::string temporaryNameFor(const std::string& name)
{
    // Nobody can predict it, so no one can prepare the name in advance.
    std::string suffix;
    for (std::size_t i = 0; i < kRandomLength; ++i)
        suffix += kDigits[systemRandomBelow(sizeof kDigits - 1)];
    return "." + name.substr(0, kMaxNameInTemp) + "." + suffix + std::string(kTemporaryEnd);
}

bool isTemporaryName(std::string_view name)
{
    // "." NAME "." RANDOM END, NAME not empty.
    const std::size_t fixed = 1 + 1 + kRandomLength + kTemporaryEnd.size();
    if (name.size() <= fixed || name.front() != '.' || !name.ends_with(kTemporaryEnd))
        return false;
    const std::size_t randomAt = name.size() - kTemporaryEnd.size() - kRandomLength;
    if (name[randomAt - 1] != '.')
        return false;
    for (std::size_t i = randomAt; i < randomAt + kRandomLength; ++i)
        if (!isDigit62(name[i]))
            return false;
    return true;
}

bool wipeLeftoverFile(int folderFd, const std::string& name)
{
    struct stat named {};
    if (::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !provablyOurs(named))
        return false;
    const int fd = ::openat(folderFd, name.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool wiped = false;
    struct stat opened {};
    // A lease is granted only while no other descriptor has the file open: the
    // process that made the file would still hold its own until the file has
    // its final name. The break notice goes to SIGURG, ignored by default.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fstat(fd, &opened) == 0 && sameFile(named, opened) && provablyOurs(opened) &&
        ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        // Held now: a run that finished meanwhile has renamed the file away.
        struct stat still {};
        if (::fstatat(folderFd, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(still, opened) && overwriteWithZeros(fd, opened.st_size))
            wiped = ::unlinkat(folderFd, name.c_str(), 0) == 0;
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    ::close(fd);
    return wiped;
}

void wipeLeftoversIn(const std::string& folder, const std::function<bool(std::string_view)>& matches)
{
    const int folderFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    std::vector<std::string> names;
    if (const int listFd = ::dup(folderFd); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
            while (const dirent* entry = ::readdir(dir))
                if (matches(entry->d_name))
                    names.emplace_back(entry->d_name);
            ::closedir(dir);
        } else {
            ::close(listFd);
        }
    }
    for (const std::string& name : names)
        wipeLeftoverFile(folderFd, name);
    ::close(folderFd);
}

} // namespace velk
