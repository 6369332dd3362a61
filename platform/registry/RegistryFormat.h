#pragma once

// The stored layout of the registry database: one table of keys, each row naming
// its parent, and one table of typed values. Both roots are fixed rows, so every
// key below them has a parent row. Names compare without regard to ASCII case and
// keep the spelling they were first written with.
namespace velk::reg::format {

/// File name inside velk::configFolder().
inline constexpr const char* kDatabaseFileName = "registry.db";

/// PRAGMA user_version of a database whose tables exist.
inline constexpr int kSchemaVersion = 1;

/// Row ids of the two roots; their parent is kNoParent.
inline constexpr long long kClassesRootId = 1;
inline constexpr long long kCurrentUserId = 2;
inline constexpr long long kNoParent = 0;

inline constexpr const char* kClassesRootName = "HKEY_CLASSES_ROOT";
inline constexpr const char* kCurrentUserName = "HKEY_CURRENT_USER";

/// Longest key name Windows accepts (one path component).
inline constexpr unsigned kMaxKeyNameLength = 255;

/// How long a call waits for another process's transaction before it fails with
/// ERROR_BUSY: long enough for an ordinary write of velk-shell, short enough that a
/// window never looks hung.
inline constexpr int kBusyTimeoutMs = 2000;

inline constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES"
    "  (1, 0, 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER');"
    "PRAGMA user_version = 1;";

} // namespace velk::reg::format
