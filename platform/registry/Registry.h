#pragma once

#include <cstdint>
#include <string>

// A per-user stand-in for the Windows registry: HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT kept in one SQLite database ($XDG_CONFIG_HOME/velk/registry.db,
// mode 0600). Calls keep the contracts of their Win32 namesakes: key and value
// names are case-insensitive, the default value has the empty name, a query into a
// buffer that is too small fails with ERROR_MORE_DATA and reports the length, and a
// key with sub-keys cannot be deleted with RegDeleteKey. Each call is one
// transaction; a short busy timeout lets several processes share the database, and a
// database that another process holds for longer fails the call with ERROR_BUSY
// instead of looking hung.
namespace velk::reg {

using LONG = std::int32_t;
using DWORD = std::uint32_t;

/// Result codes, with the values Windows uses.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_WRITE_PROTECT = 19;   ///< the database can be read, not written
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BUSY = 170;           ///< another process holds the database
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;         ///< the database is damaged
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTWRITE = 1013;

/// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;

/// An open key. The two roots are predefined and never need closing.
struct KeyHandle;
using HKEY = KeyHandle*;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;

/// Opens an existing key below `parent`; ERROR_FILE_NOT_FOUND when it is missing.
/// An empty `subKey` opens `parent` itself again.
LONG RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result);

/// Opens a key, creating it and any missing parents. `created` (optional) tells
/// whether the key is new.
LONG RegCreateKeyEx(HKEY parent, const std::string& subKey, HKEY* result,
                    bool* created = nullptr);

/// Closes a key opened by the calls above.
LONG RegCloseKey(HKEY key);

/// Reads a value. `size` holds the buffer size on entry and the value's length on
/// return. With a null `data` only the length (and type) is reported; with a buffer
/// shorter than the value the call fails with ERROR_MORE_DATA and copies nothing.
LONG RegQueryValueEx(HKEY key, const std::string& valueName, DWORD* type, void* data,
                     DWORD* size);

/// Writes a value (REG_SZ data includes its terminating zero, as the caller gives it).
LONG RegSetValueEx(HKEY key, const std::string& valueName, DWORD type, const void* data,
                   DWORD size);

/// Removes one value.
LONG RegDeleteValue(HKEY key, const std::string& valueName);

/// Deletes a key that has no sub-keys; ERROR_ACCESS_DENIED while it has some.
LONG RegDeleteKey(HKEY parent, const std::string& subKey);

/// Deletes a key with all its sub-keys and values.
LONG RegDeleteTree(HKEY parent, const std::string& subKey);

/// The name of the `index`-th sub-key (sorted case-insensitively);
/// ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKey(HKEY key, DWORD index, std::string* name);

/// The registry, or one key's tree ("HKEY_CURRENT_USER\SOFTWARE\VELK\1.0"), in the
/// text of a Windows .reg export. On failure the text is empty and `result` (optional)
/// tells why: ERROR_INVALID_PARAMETER for a malformed path (unknown root, empty
/// name, name too long), ERROR_FILE_NOT_FOUND for a missing key, ERROR_BADDB for
/// keys that form a cycle, or the database's error.
std::string exportRegistry(const std::string& keyPath, LONG* result = nullptr);

/// What a registry result means, for messages ("the database is busy ...").
std::string registryErrorText(LONG error);

/// Path of the database file in use (follows XDG_CONFIG_HOME at each call).
std::string registryDatabasePath();

} // namespace velk::reg
