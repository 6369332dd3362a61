/*
 * Serialises saves of one keys file with an advisory flock on a separate lock file in the private
 * temporary folder. The constructor only works out the lock file's name: the path is reduced to
 * its canonical form, hashed, and the hash becomes the name, so different spellings of one file
 * meet at one lock. acquire() opens that file and polls for the lock until its deadline, and the
 * destructor gives it up.
 */
#include "KeysFileLock.h"

#include "platform/paths/Paths.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velk {

std::string canonicalKeysPath(const std::string& path)
{
    std::string expanded = expandHome(path);
    // A link to a file not yet there is followed as a save would follow it.
    for (int depth = 0; depth < 40; ++depth) {
        // realpath succeeds only when the whole path exists; a null here leads on to the dangling
        // link or the missing file.
        if (char* full = ::realpath(expanded.c_str(), nullptr)) {
            std::string resolved(full);
            std::free(full);
            return resolved;
        }
        struct stat st {};
        char target[PATH_MAX];
        // readlink writes no terminating zero, so the text is built from the returned length.
        const ssize_t length = ::lstat(expanded.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                                   ? ::readlink(expanded.c_str(), target, sizeof target - 1)
                                   : -1;
        if (length <= 0)
            break;
        const std::string next(target, static_cast<std::size_t>(length));
        const auto slash = expanded.rfind('/');
        // A relative target counts from the link's own folder: "/a/link" pointing to "b/keys"
        // becomes "/a/b/keys".
        expanded = next.front() == '/' || slash == std::string::npos
                       ? next
                       : expanded.substr(0, slash + 1) + next;
    }
    const auto slash = expanded.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : expanded.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? expanded : expanded.substr(slash + 1);
    if (char* full = ::realpath(folder.c_str(), nullptr)) {
        std::string resolved(full);
        std::free(full);
        return resolved + "/" + name;
    }
    return expanded;
}

namespace {

// FNV-1a: a short, stable name for a path of any length.
std::uint64_t hashOf(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

KeysFileLock::KeysFileLock(const std::string& path)
    : m_path(lockPathFor(path))
{
}

KeysFileLock::~KeysFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

std::string KeysFileLock::lockPathFor(const std::string& path)
{
    const std::string folder = privateTempFolder();
    if (folder.empty())
        return {};
    char name[40];
    std::snprintf(name, sizeof name, "keys-%016llx.lock",
                  static_cast<unsigned long long>(hashOf(canonicalKeysPath(path))));
    return folder + name;
}

bool KeysFileLock::acquire(int waitMilliseconds)
{
    // A repeated call reuses the open descriptor. O_CLOEXEC matters because a flock belongs to the
    // open file description: a program started meanwhile would inherit it and keep the lock held
    // after this object is gone.
    if (m_fd < 0 && !m_path.empty())
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_fd < 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    // Another save holds it only while it reads, merges and writes: moments.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a folder without locks: nothing to wait for
        // Checked after an attempt, so even a wait of 0 tries the lock once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace velk
