/*
 * Carries out the registry calls on top of the SQLite database. A call first tests its handle
 * against the set of live handles, then joins the handle's path with the sub-key it was given. It
 * next opens a RegistryDatabase for one transaction, resolves the path to a row and runs its
 * statements there. Only success commits; an early return lets the database's destructor roll
 * back. The live-handle set, guarded by a mutex, is the state that changes between calls in this
 * process, so a handle can outlive the key it names, and later calls through it then report
 * ERROR_FILE_NOT_FOUND.
 */
#include "Registry.h"

#include "KeyLookup.h"
#include "RegistryDatabase.h"
#include "RegistryFormat.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace velk::reg {

// A handle names its key by path, not by row: each call opens the database afresh
// (another process may have deleted and re-made the key meanwhile), so the path is
// resolved again every time, case-insensitively.
struct KeyHandle {
    // Row id of the root at which the walk through `names` starts; with no names the handle stands
    // for the root itself.
    long long root;
    std::vector<std::string> names;
};

// The roots are static objects recognised by address. They are not entered in g_handles and must
// never reach the delete in RegCloseKey.
static KeyHandle g_classesRoot{format::kClassesRootId, {}};
static KeyHandle g_currentUser{format::kCurrentUserId, {}};
HKEY const HKEY_CLASSES_ROOT = &g_classesRoot;
HKEY const HKEY_CURRENT_USER = &g_currentUser;

namespace {

using Mode = RegistryDatabase::Mode;

// Live handles, so that a stale or doubly closed handle is refused, not followed.
std::mutex g_handlesLock;
// Owns its handles: newHandle inserts each one, and RegCloseKey erases it before freeing it.
std::unordered_set<KeyHandle*> g_handles;

bool isRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER;
}

// Compares the pointer without following it, so null or an already freed handle can be tested. The
// lock is gone on return, so a handle must not be closed while another thread is still using it in
// a call.
bool isValid(HKEY key)
{
    if (isRoot(key))
        return true;
    std::lock_guard lock(g_handlesLock);
    return g_handles.contains(key);
}

// The caller owns the result and gives it back through RegCloseKey.
HKEY newHandle(long long root, std::vector<std::string> names)
{
    auto* handle = new KeyHandle{root, std::move(names)};
    std::lock_guard lock(g_handlesLock);
    g_handles.insert(handle);
    return handle;
}

// The handle's path followed by `subKey`, or false when `subKey` is malformed.
bool fullPath(HKEY key, const std::string& subKey, std::vector<std::string>* names)
{
    // A handle at {SOFTWARE, VELK} with the sub-key "1.0" gives {SOFTWARE, VELK, 1.0}. The handle
    // is dereferenced here, so isValid must have accepted it first.
    std::vector<std::string> below;
    if (!splitKeyPath(subKey, &below))
        return false;
    *names = key->names;
    names->insert(names->end(), below.begin(), below.end());
    return true;
}

// Runs `body` inside one transaction and commits when it succeeds.
template <typename Body>
LONG inTransaction(Mode mode, Body body)
{
    RegistryDatabase db(mode);
    if (db.status() != ERROR_SUCCESS)
        return db.status();
    // The statements are locals of `body`, so they are finalized before the commit below and
    // before the connection closes.
    const LONG result = body(db);
    if (result != ERROR_SUCCESS)
        return result;
    return db.commit();
}

// The row of the handle's own key.
LONG findHandleKey(const RegistryDatabase& db, HKEY key, long long* id)
{
    return findKey(db, key->root, key->names, id);
}

// Every row of the tree below `top` (without `top`). UNION, not UNION ALL: in a
// damaged database whose parents form a cycle the walk still ends.
const std::string kTreeBelow =
    "WITH RECURSIVE tree(id) AS (SELECT id FROM keys WHERE parent = ?1"
    "  UNION SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
// ?1 is the top key in both statements. The tree leaves the top out, so its own values and row
// need separate deletes.
const std::string kDeleteTreeValues = kTreeBelow + "DELETE FROM vals WHERE key IN tree";
const std::string kDeleteTreeKeys = kTreeBelow + "DELETE FROM keys WHERE id IN tree";
// Each key has one parent, so a tree can only loop back through its own top; a root
// found below anything is as damaged.
const std::string kTreeLoops =
    kTreeBelow + "SELECT 1 FROM tree WHERE id = ?1 OR id IN (?2, ?3) LIMIT 1";

LONG deleteRows(const RegistryDatabase& db, const std::string& sql, long long id)
{
    Statement statement(db, sql.c_str());
    statement.bind(1, id);
    // failure() reads the connection's latest error, so it is taken here, before another SQLite
    // call can replace it.
    return statement.step() == SQLITE_DONE ? ERROR_SUCCESS : db.failure();
}

// ERROR_BADDB when the keys below `top` lead back to it or to a root.
LONG checkTreeEnds(const RegistryDatabase& db, long long top)
{
    // If key 9 has parent 5 and key 5 has parent 9, the tree below 5 is {9, 5}. It contains its
    // own top, so the query yields a row and the answer is ERROR_BADDB. A sound tree yields none.
    Statement loops(db, kTreeLoops.c_str());
    loops.bind(1, top).bind(2, format::kClassesRootId).bind(3, format::kCurrentUserId);
    const int step = loops.step();
    if (step == SQLITE_ROW)
        return ERROR_BADDB;
    return step == SQLITE_DONE ? ERROR_SUCCESS : db.failure();
}

// The checks RegOpenKeyEx and RegCreateKeyEx share: clears *result and gives the
// full path of the key asked for.
LONG checkKeyCall(HKEY parent, const std::string& subKey, HKEY* result,
                  std::vector<std::string>* names)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Must come before fullPath, which follows the pointer.
    if (!isValid(parent))
        return ERROR_INVALID_HANDLE;
    if (!fullPath(parent, subKey, names))
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result)
{
    std::vector<std::string> names;
    if (const LONG checked = checkKeyCall(parent, subKey, result, &names); checked != ERROR_SUCCESS)
        return checked;
    // Only the key's existence matters here; the row id is dropped because the handle keeps the
    // path.
    const LONG rc = inTransaction(Mode::Read, [&](RegistryDatabase& db) {
        long long id = 0;
        return findKey(db, parent->root, names, &id);
    });
    // `names` is moved only now, after the transaction that borrowed it by reference has ended.
    if (rc == ERROR_SUCCESS)
        *result = newHandle(parent->root, std::move(names));
    return rc;
}

LONG RegCreateKeyEx(HKEY parent, const std::string& subKey, HKEY* result, bool* created)
{
    std::vector<std::string> names;
    if (const LONG checked = checkKeyCall(parent, subKey, result, &names); checked != ERROR_SUCCESS)
        return checked;
    bool isNew = false;
    // Missing parents are created in the same transaction, so a failure leaves none of them
    // behind.
    const LONG rc = inTransaction(Mode::Write, [&](RegistryDatabase& db) {
        long long id = 0;
        return createKey(db, parent->root, names, &id, &isNew);
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    // Written only after the commit; on failure the caller's flag keeps its old value.
    if (created)
        *created = isNew;
    *result = newHandle(parent->root, std::move(names));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (isRoot(key))
        return ERROR_SUCCESS;
    {
        std::lock_guard lock(g_handlesLock);
        // erase returns 0 for null, unknown and already closed handles. When two threads close the
        // same handle, only one gets past this point to the delete.
        if (!g_handles.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const std::string& valueName, DWORD* type, void* data,
                     DWORD* size)
{
    if (!isValid(key))
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    DWORD storedType = REG_NONE;
    std::string bytes;
    // The row is copied into locals, since column memory dies with the statement, and the caller's
    // outputs stay untouched if the read or the commit fails.
    const LONG rc = inTransaction(Mode::Read, [&](RegistryDatabase& db) {
        long long id = 0;
        if (const LONG found = findHandleKey(db, key, &id); found != ERROR_SUCCESS)
            return found;
        Statement query(db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        query.bind(1, id).bind(2, valueName);
        const int step = query.step();
        if (step == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (step != SQLITE_ROW)
            return db.failure();
        storedType = static_cast<DWORD>(query.integer(0));
        bytes = query.bytes(1);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type)
        *type = storedType;
    const auto length = static_cast<DWORD>(bytes.size());
    // With a 12-byte value and an 8-byte buffer, *size becomes 12 and nothing is copied, so the
    // caller can retry with 12 bytes. The type has already been reported by then.
    if (data && *size < length) {
        *size = length;
        return ERROR_MORE_DATA;
    }
    if (data && length)
        std::memcpy(data, bytes.data(), length);
    if (size)
        *size = length;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const std::string& valueName, DWORD type, const void* data,
                   DWORD size)
{
    if (!isValid(key))
        return ERROR_INVALID_HANDLE;
    // Null data with size 0 is allowed and stores an empty value.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    return inTransaction(Mode::Write, [&](RegistryDatabase& db) {
        long long id = 0;
        if (const LONG found = findHandleKey(db, key, &id); found != ERROR_SUCCESS)
            return found;
        // An existing value keeps the spelling of its name and its place in the order.
        Statement upsert(db, "INSERT INTO vals(key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
                             " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type,"
                             " data = excluded.data");
        upsert.bind(1, id).bind(2, valueName).bind(3, static_cast<long long>(type));
        upsert.bindBlob(4, data, size);
        return upsert.step() == SQLITE_DONE ? ERROR_SUCCESS : db.failure();
    });
}

LONG RegDeleteValue(HKEY key, const std::string& valueName)
{
    if (!isValid(key))
        return ERROR_INVALID_HANDLE;
    return inTransaction(Mode::Write, [&](RegistryDatabase& db) {
        long long id = 0;
        if (const LONG found = findHandleKey(db, key, &id); found != ERROR_SUCCESS)
            return found;
        Statement erase(db, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        erase.bind(1, id).bind(2, valueName);
        if (erase.step() != SQLITE_DONE)
            return db.failure();
        // A DELETE that matches no row also ends in SQLITE_DONE; only the change count tells a
        // missing value from a removed one.
        return db.changes() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKey(HKEY parent, const std::string& subKey)
{
    if (!isValid(parent))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    if (!fullPath(parent, subKey, &names))
        return ERROR_INVALID_PARAMETER;
    // Happens only for a root handle with no sub-key. Any other handle with an empty sub-key
    // deletes its own key, and the handle must still be closed.
    if (names.empty())
        return ERROR_ACCESS_DENIED; // a root
    return inTransaction(Mode::Write, [&](RegistryDatabase& db) {
        long long id = 0;
        if (const LONG found = findKey(db, parent->root, names, &id); found != ERROR_SUCCESS)
            return found;
        // One child is enough to refuse. The check and the deletes share a write transaction, so
        // no other process can add a sub-key in between.
        Statement children(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        children.bind(1, id);
        const int step = children.step();
        if (step == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (step != SQLITE_DONE)
            return db.failure();
        if (deleteRows(db, "DELETE FROM vals WHERE key = ?1", id) != ERROR_SUCCESS)
            return db.failure();
        return deleteRows(db, "DELETE FROM keys WHERE id = ?1", id);
    });
}

LONG RegDeleteTree(HKEY parent, const std::string& subKey)
{
    if (!isValid(parent))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    if (!fullPath(parent, subKey, &names))
        return ERROR_INVALID_PARAMETER;
    // Without a sub-key the key itself stays and loses its sub-keys and values.
    std::vector<std::string> given;
    // The result can be ignored because fullPath has already accepted `subKey`. `names` cannot
    // answer the question, as it also holds the handle's own path. A root is reached only with
    // `given` empty, so its row always stays.
    splitKeyPath(subKey, &given);
    const bool keepTop = given.empty();
    return inTransaction(Mode::Write, [&](RegistryDatabase& db) {
        long long id = 0;
        if (const LONG found = findKey(db, parent->root, names, &id); found != ERROR_SUCCESS)
            return found;
        // Must precede the deletes: in a looped tree they would also remove the top key or a root.
        if (const LONG ends = checkTreeEnds(db, id); ends != ERROR_SUCCESS)
            return ends;
        // Values go before keys, because the tree is computed from the keys table and would be
        // empty once those rows were gone. The chain stops at the first failure, so failure()
        // still describes that statement.
        if (deleteRows(db, kDeleteTreeValues, id) != ERROR_SUCCESS
            || deleteRows(db, kDeleteTreeKeys, id) != ERROR_SUCCESS
            || deleteRows(db, "DELETE FROM vals WHERE key = ?1", id) != ERROR_SUCCESS)
            return db.failure();
        return keepTop ? ERROR_SUCCESS : deleteRows(db, "DELETE FROM keys WHERE id = ?1", id);
    });
}

LONG RegEnumKey(HKEY key, DWORD index, std::string* name)
{
    if (!isValid(key))
        return ERROR_INVALID_HANDLE;
    if (!name)
        return ERROR_INVALID_PARAMETER;
    return inTransaction(Mode::Read, [&](RegistryDatabase& db) {
        long long id = 0;
        if (const LONG found = findHandleKey(db, key, &id); found != ERROR_SUCCESS)
            return found;
        // Sub-keys a, B and c have indexes 0, 1 and 2, and index 3 gives ERROR_NO_MORE_ITEMS. Each
        // call sorts afresh in its own transaction, so deleting a key shifts the later ones down;
        // a loop that deletes as it goes should keep asking for index 0.
        Statement child(db, "SELECT name FROM keys WHERE parent = ?1"
                            " ORDER BY name COLLATE NOCASE, id LIMIT 1 OFFSET ?2");
        child.bind(1, id).bind(2, static_cast<long long>(index));
        const int step = child.step();
        if (step == SQLITE_DONE)
            return ERROR_NO_MORE_ITEMS;
        if (step != SQLITE_ROW)
            return db.failure();
        *name = child.text(0);
        return ERROR_SUCCESS;
    });
}

std::string registryErrorText(LONG error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return "success";
    case ERROR_FILE_NOT_FOUND:
        return "no such key or value";
    case ERROR_INVALID_PARAMETER:
        return "malformed key path";
    case ERROR_BUSY:
        return "the settings database is in use by another program";
    case ERROR_WRITE_PROTECT:
        return "the settings database is read-only";
    case ERROR_BADDB:
        return "the settings database is damaged";
    case ERROR_CANTOPEN:
        return "the settings database cannot be opened";
    case ERROR_CANTWRITE:
        return "the settings database cannot be written";
    // Codes without a text of their own show their number: ERROR_ACCESS_DENIED becomes "registry
    // error 5".
    default:
        return "registry error " + std::to_string(error);
    }
}

} // namespace velk::reg
