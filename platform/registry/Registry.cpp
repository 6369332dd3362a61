#include "Registry.h"

// Placeholder until the SQLite store lands: every call fails as if the database
// could not be opened.
namespace velk::reg {

struct KeyHandle {};
static KeyHandle g_classesRoot, g_currentUser;
HKEY const HKEY_CLASSES_ROOT = &g_classesRoot;
HKEY const HKEY_CURRENT_USER = &g_currentUser;

LONG RegOpenKeyEx(HKEY, const std::string&, HKEY*) { return ERROR_CANTOPEN; }
LONG RegCreateKeyEx(HKEY, const std::string&, HKEY*, bool*) { return ERROR_CANTOPEN; }
LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }
LONG RegQueryValueEx(HKEY, const std::string&, DWORD*, void*, DWORD*) { return ERROR_CANTOPEN; }
LONG RegSetValueEx(HKEY, const std::string&, DWORD, const void*, DWORD) { return ERROR_CANTOPEN; }
LONG RegDeleteValue(HKEY, const std::string&) { return ERROR_CANTOPEN; }
LONG RegDeleteKey(HKEY, const std::string&) { return ERROR_CANTOPEN; }
LONG RegDeleteTree(HKEY, const std::string&) { return ERROR_CANTOPEN; }
LONG RegEnumKey(HKEY, DWORD, std::string*) { return ERROR_CANTOPEN; }
std::string exportRegistry(const std::string&, bool* ok) { if (ok) *ok = false; return {}; }
std::string registryDatabasePath() { return {}; }

} // namespace velk::reg
