#include "RegistryDatabase.h"

#include "RegistryFormat.h"
#include "platform/paths/Paths.h"

#include <sqlite3.h>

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
    if (sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
        m_status = failure();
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

int RegistryDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

// The file is made by us with mode 0600 before SQLite sees it (SQLite would create
// it 0644 less the umask, and its journal copies the database's mode). A symbolic
// link, a folder or anything but a plain file in its place is refused.
LONG RegistryDatabase::openFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return ERROR_CANTOPEN;
    struct stat st {};
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain && (st.st_mode & 077) && st.st_uid == geteuid())
        fchmod(fd, 0600);
    ::close(fd);
    if (!plain)
        return ERROR_CANTOPEN;

    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
        return ERROR_CANTOPEN;
    sqlite3_busy_timeout(m_db, format::kBusyTimeoutMs);
    return ensureSchema() ? ERROR_SUCCESS : ERROR_CANTOPEN;
}

static int userVersion(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

// A new (empty) file gets its tables here; another process may be doing the same,
// so the version is read again once the write lock is held.
bool RegistryDatabase::ensureSchema()
{
    int version = userVersion(m_db);
    if (version == format::kSchemaVersion)
        return true;
    if (version != 0)
        return false;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    version = userVersion(m_db);
    bool ok = version == format::kSchemaVersion;
    if (version == 0)
        ok = sqlite3_exec(m_db, format::kCreateSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok)
        ok = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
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
