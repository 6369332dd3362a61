#pragma once

#include "Registry.h"

#include <chrono>
#include <cstddef>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace velk::reg {

/// One call's connection to the registry database: opened at the path of the moment,
/// holding one transaction (BEGIN IMMEDIATE for writes, so two writers queue on the
/// busy timeout instead of failing half-way), rolled back and closed on destruction
/// unless committed. Nothing is kept between calls, so velk, velk-shell and velk-cli
/// always see each other's writes.
class RegistryDatabase {
public:
    enum class Mode { Read, Write };

    explicit RegistryDatabase(Mode mode);
    ~RegistryDatabase();
    RegistryDatabase(const RegistryDatabase&) = delete;
    RegistryDatabase& operator=(const RegistryDatabase&) = delete;

    /// ERROR_SUCCESS once the transaction is open, else why not: ERROR_CANTOPEN,
    /// ERROR_BUSY, ERROR_WRITE_PROTECT, ERROR_BADDB or ERROR_CANTWRITE.
    LONG status() const { return m_status; }

    /// Ends the transaction; ERROR_SUCCESS or failure().
    LONG commit();

    /// The result the last failed statement of this call maps to: busy, read-only
    /// and damaged each have their own; anything else is ERROR_CANTWRITE for a
    /// write and ERROR_CANTOPEN for a read.
    LONG failure() const;

    sqlite3* handle() const { return m_db; }

    /// Rows changed by the last statement.
    int changes() const;

private:
    LONG openFile(const std::string& path);
    LONG ensureSchema();
    LONG errorFor(int sqliteCode) const;
    static int waitWhileBusy(void* self, int tries);

    Mode m_mode;
    sqlite3* m_db = nullptr;
    bool m_inTransaction = false;
    LONG m_status = ERROR_CANTOPEN;
    std::chrono::steady_clock::time_point m_busySince;
};

/// A prepared statement with every name passed as a bound parameter.
class Statement {
public:
    Statement(const RegistryDatabase& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_stmt != nullptr; }
    Statement& bind(int index, long long value);
    Statement& bind(int index, const std::string& text);
    Statement& bindBlob(int index, const void* data, std::size_t size);

    /// SQLITE_ROW, SQLITE_DONE or an error code (also when preparing failed).
    int step();
    void reset();

    long long integer(int column) const;
    std::string text(int column) const;
    /// The column's bytes (a blob or text), without any terminator added.
    std::string bytes(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace velk::reg
