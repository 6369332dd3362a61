#include "RegistryDatabase.h"

#include "RegistryFormat.h"
#include "platform/paths/Paths.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::reg {

std::string registryDatabasePath()
{
    return configFolder() + format::kDatabaseFileName;
}

RegistryDatabase::RegistryDatabase(Mode mode)
    : m_mode(mode)
{
    m_status = openFile(registryDatabasePath());
    if (m_status != ERROR_SUCCESS)
        return;
    const char* begin = mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN";
    if (const int rc = sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        m_status = errorFor(rc);
        return;
    }
    m_inTransaction = true;
}

RegistryDatabase::~RegistryDatabase()
{
    if (m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

LONG RegistryDatabase::commit()
{
    if (!m_inTransaction)
        return failure();
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(); // the destructor rolls back
    m_inTransaction = false;
    return ERROR_SUCCESS;
}

LONG RegistryDatabase::failure() const
{
    return errorFor(m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN);
}

LONG RegistryDatabase::errorFor(int sqliteCode) const
{
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_READONLY:
        return ERROR_WRITE_PROTECT;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    default:
        return m_mode == Mode::Write ? ERROR_CANTWRITE : ERROR_CANTOPEN;
    }
}

int RegistryDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

// The file is made by us with mode 0600 before SQLite sees it (SQLite would create
// it 0644 less the umask, and its journal copies the database's mode). A symbolic
// link, a folder or anything but a plain file in its place is refused. A file we may
// read but not write still serves reads (opened read-only); a write then fails with
// ERROR_WRITE_PROTECT, so a read-only settings file is never mistaken for a missing one.
LONG RegistryDatabase::openFile(const std::string& path)
{
    bool readOnly = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT)
            return m_mode == Mode::Write ? ERROR_WRITE_PROTECT : ERROR_FILE_NOT_FOUND;
        readOnly = fd >= 0;
    }
    if (fd < 0)
        return ERROR_CANTOPEN;
    struct stat st {};
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain && !readOnly && (st.st_mode & 077) && st.st_uid == geteuid())
        fchmod(fd, 0600);
    ::close(fd);
    if (!plain)
        return ERROR_CANTOPEN;
    if (readOnly && m_mode == Mode::Write)
        return ERROR_WRITE_PROTECT;

    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW;
    if (const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr); rc != SQLITE_OK)
        return rc == SQLITE_CANTOPEN ? ERROR_CANTOPEN : errorFor(rc);
    sqlite3_busy_handler(m_db, &RegistryDatabase::waitWhileBusy, this);
    return ensureSchema();
}

// SQLite's own timeout sleeps ever longer between tries (up to 100 ms), so against a
// process that writes without pause it rarely finds the lock free. Short, even
// sleeps give a waiter a fair chance, within the same overall limit.
int RegistryDatabase::waitWhileBusy(void* self, int tries)
{
    auto* db = static_cast<RegistryDatabase*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        db->m_busySince = now;
    if (now - db->m_busySince >= std::chrono::milliseconds(format::kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

// PRAGMA user_version, or -1 with the SQLite error in *rc.
static int userVersion(sqlite3* db, int* rc)
{
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    *rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    if (*rc == SQLITE_OK) {
        *rc = sqlite3_step(stmt);
        if (*rc == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
            *rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return version;
}

// A new (empty) file gets its tables here; another process may be doing the same,
// so the version is read again once the write lock is held. A file of another
// version is damaged as far as we can tell.
LONG RegistryDatabase::ensureSchema()
{
    int rc = SQLITE_OK;
    int version = userVersion(m_db, &rc);
    if (version == format::kSchemaVersion)
        return ERROR_SUCCESS;
    if (rc != SQLITE_OK)
        return errorFor(rc);
    if (version != 0)
        return ERROR_BADDB;
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return m_mode == Mode::Write ? ERROR_WRITE_PROTECT : ERROR_FILE_NOT_FOUND;
    rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return errorFor(rc);
    version = userVersion(m_db, &rc);
    if (version == 0)
        rc = sqlite3_exec(m_db, format::kCreateSchema, nullptr, nullptr, nullptr);
    else if (rc == SQLITE_OK && version != format::kSchemaVersion)
        rc = SQLITE_CORRUPT;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? ERROR_SUCCESS : errorFor(rc);
}

Statement::Statement(const RegistryDatabase& db, const char* sql)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, long long value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, const std::string& text)
{
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size)
{
    // A zero-length blob must still be a blob, not NULL (the column is NOT NULL).
    if (m_stmt)
        sqlite3_bind_blob64(m_stmt, index, size ? data : "", size, SQLITE_TRANSIENT);
    return *this;
}

int Statement::step()
{
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

long long Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
             : std::string();
}

std::string Statement::bytes(int column) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
             : std::string();
}

} // namespace velk::reg
