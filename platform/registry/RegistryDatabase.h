#pragma once

#include "Registry.h"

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

    /// ERROR_SUCCESS once the transaction is open, else ERROR_CANTOPEN (or
    /// ERROR_CANTWRITE when a write transaction cannot start).
    LONG status() const { return m_status; }

    /// Ends the transaction; ERROR_SUCCESS or failure().
    LONG commit();

    /// The result a failed statement of this call maps to.
    LONG failure() const { return m_mode == Mode::Write ? ERROR_CANTWRITE : ERROR_CANTOPEN; }

    sqlite3* handle() const { return m_db; }

    /// Rows changed by the last statement.
    int changes() const;

private:
    LONG openFile(const std::string& path);
    bool ensureSchema();

    Mode m_mode;
    sqlite3* m_db = nullptr;
    bool m_inTransaction = false;
    LONG m_status = ERROR_CANTOPEN;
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
