#pragma once

// The troubles a settings database meets in the wild, made on purpose: another
// program holding it, a file or folder the user may read but not write, and
// damaged bytes.
#include "platform/registry/Registry.h"
#include "tests/support/ScriptedServices.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::test {

/// Holds the registry database in an exclusive transaction of a connection of its
/// own, as another program would, for as long as it lives.
class DatabaseHolder {
public:
    DatabaseHolder()
    {
        sqlite3_open_v2(reg::registryDatabasePath().c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~DatabaseHolder()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;
    bool held() const { return m_held; }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

/// Runs one SQL text straight on the database file, around the registry calls.
inline bool runSql(const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(reg::registryDatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

/// Overwrites the table definitions on the first page, as a bad sector or a torn
/// copy would, leaving the file header intact.
inline void damageDatabase()
{
    const int fd = ::open(reg::registryDatabasePath().c_str(), O_WRONLY);
    const std::string garbage(3000, '\x5a');
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, garbage.data(), garbage.size(), 100);
    ::close(fd);
}

/// The user id the unprivileged side of a test runs as: "nobody" when the tests run
/// as root (root writes through any permission bits), else the user itself.
inline uid_t unprivilegedUid()
{
    if (::geteuid() != 0)
        return ::geteuid();
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

/// As root, makes `path` belong to the unprivileged user (`give`) or to root; as an
/// ordinary user the file is the user's own anyway and only its mode counts.
inline void giveToUnprivileged(const std::string& path, bool give)
{
    if (::geteuid() == 0) {
        [[maybe_unused]] const int rc = ::chown(path.c_str(), give ? unprivilegedUid() : 0, 0);
    }
}

/// Runs `body` in a child process as unprivilegedUid() and gives its verdict. The
/// test's home is opened for passing through so that the child reaches its files.
inline bool runUnprivileged(const std::function<bool()>& body)
{
    ::chmod(testHome().c_str(), 0711);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (::geteuid() == 0) {
            const uid_t uid = unprivilegedUid();
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(3);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace velk::test
