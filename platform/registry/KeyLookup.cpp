/*
 * Resolves backslash-separated key paths to ids in the keys table, where a row holds its name and
 * its parent's id. findKey and createKey take names as splitKeyPath yields them and walk down from
 * a starting id, one query per name. Their outputs are written only on success. createKey opens no
 * transaction itself, so rows added before a later failure go away only if the caller rolls them
 * back.
 */
#include "KeyLookup.h"

#include "RegistryFormat.h"

#include <sqlite3.h>
#include <strings.h>

namespace velk::reg {

bool splitKeyPath(const std::string& path, std::vector<std::string>* names)
{
    names->clear();
    // One leading and one trailing backslash are dropped, so "\A\B\" gives A and B. An empty path
    // or a lone backslash gives no names and still succeeds.
    std::size_t begin = path.starts_with('\\') ? 1 : 0;
    std::size_t end = path.size();
    if (end > begin && path[end - 1] == '\\')
        --end;
    while (begin < end) {
        std::size_t stop = path.find('\\', begin);
        if (stop == std::string::npos || stop > end)
            stop = end;
        const std::string name = path.substr(begin, stop - begin);
        // Two backslashes in a row inside the path produce an empty name and are refused here.
        if (name.empty() || name.size() > format::kMaxKeyNameLength)
            return false;
        names->push_back(name);
        begin = stop + 1;
        if (stop == end)
            break;
        if (begin == end)
            return false; // "A\\" after trimming: an empty last name
    }
    return true;
}

long long rootIdByName(const std::string& name)
{
    if (!strcasecmp(name.c_str(), format::kClassesRootName) || !strcasecmp(name.c_str(), "HKCR"))
        return format::kClassesRootId;
    if (!strcasecmp(name.c_str(), format::kCurrentUserName) || !strcasecmp(name.c_str(), "HKCU"))
        return format::kCurrentUserId;
    // 0 stands for a name that is neither root.
    return 0;
}

static const char* const kFindChild = "SELECT id FROM keys WHERE parent = ?1 AND name = ?2";

LONG findKey(const RegistryDatabase& db, long long from, const std::vector<std::string>& names,
             long long* id)
{
    Statement find(db, kFindChild);
    long long current = from;
    for (const std::string& name : names) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        find.reset();
        find.bind(1, current).bind(2, name);
        const int rc = find.step();
        if (rc == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (rc != SQLITE_ROW)
            return db.failure();
        // The id found becomes the parent for the next name; with no names at all the result is
        // the starting id.
        current = find.integer(0);
    }
    *id = current;
    return ERROR_SUCCESS;
}

LONG createKey(const RegistryDatabase& db, long long from, const std::vector<std::string>& names,
               long long* id, bool* created)
{
    Statement find(db, kFindChild);
    Statement insert(db, "INSERT INTO keys(parent, name) VALUES (?1, ?2)");
    long long current = from;
    bool made = false;
    for (const std::string& name : names) {
        find.reset();
        find.bind(1, current).bind(2, name);
        const int rc = find.step();
        if (rc == SQLITE_ROW) {
            current = find.integer(0);
            // Overwritten at each step, so the flag ends up describing the last name alone, not
            // its parents.
            made = false;
            continue;
        }
        if (rc != SQLITE_DONE)
            return db.failure();
        insert.reset();
        insert.bind(1, current).bind(2, name);
        if (insert.step() != SQLITE_DONE)
            return db.failure();
        // The connection remembers just its latest insert, so the id is read before the next one
        // and serves as the next parent.
        current = sqlite3_last_insert_rowid(db.handle());
        made = true;
    }
    *id = current;
    *created = made;
    return ERROR_SUCCESS;
}

} // namespace velk::reg
