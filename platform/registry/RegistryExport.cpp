// exportRegistry: the registry, or one key's tree, as the text of a regedit export
// (version 5.00): one [section] per key, parents before children and siblings in
// name order, values in the order they were first written.
#include "KeyLookup.h"
#include "Registry.h"
#include "RegistryDatabase.h"
#include "RegistryFormat.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace velk::reg {
namespace {

const char* const kHeader = "Windows Registry Editor Version 5.00\n\n";
// regedit keeps a wrapped hex line within this many characters before its "\".
constexpr std::size_t kHexLineWidth = 77;

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string hexLines(std::string line, const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (line.size() + 3 > kHexLineWidth) {
            out += line + "\\\n";
            line = "  ";
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        line += hex;
        if (i + 1 < bytes.size())
            line += ',';
    }
    return out + line + '\n';
}

std::string valueText(const std::string& name, DWORD type, const std::string& bytes)
{
    const std::string prefix = name.empty() ? "@=" : quoted(name) + "=";
    if (type == REG_SZ)
        return prefix + quoted(bytes.substr(0, bytes.find('\0'))) + '\n';
    if (type == REG_BINARY)
        return hexLines(prefix + "hex:", bytes);
    char tag[24];
    std::snprintf(tag, sizeof tag, "hex(%x):", static_cast<unsigned>(type));
    return hexLines(prefix + tag, bytes);
}

// The stored spelling of a key's full path, root first.
bool displayPath(const RegistryDatabase& db, long long id, std::string* path)
{
    Statement up(db, "SELECT parent, name FROM keys WHERE id = ?1");
    std::vector<std::string> names;
    while (id != format::kNoParent) {
        up.reset();
        up.bind(1, id);
        if (up.step() != SQLITE_ROW)
            return false;
        names.push_back(up.text(1));
        id = up.integer(0);
    }
    path->clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        *path += (path->empty() ? "" : "\\") + *it;
    return true;
}

bool exportTree(const RegistryDatabase& db, long long top, std::string* out)
{
    std::string topPath;
    if (!displayPath(db, top, &topPath))
        return false;
    Statement values(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
    Statement children(db, "SELECT id, name FROM keys WHERE parent = ?1"
                           " ORDER BY name COLLATE NOCASE, id");
    // Depth first without recursion: a registry may nest deeper than the stack likes.
    std::vector<std::pair<long long, std::string>> pending{{top, topPath}};
    while (!pending.empty()) {
        const auto [id, path] = pending.back();
        pending.pop_back();
        *out += "[" + path + "]\n";
        values.reset();
        values.bind(1, id);
        int rc;
        while ((rc = values.step()) == SQLITE_ROW)
            *out += valueText(values.text(0), static_cast<DWORD>(values.integer(1)),
                              values.bytes(2));
        if (rc != SQLITE_DONE)
            return false;
        *out += '\n';
        children.reset();
        children.bind(1, id);
        std::vector<std::pair<long long, std::string>> below;
        while ((rc = children.step()) == SQLITE_ROW)
            below.emplace_back(children.integer(0), path + "\\" + children.text(1));
        if (rc != SQLITE_DONE)
            return false;
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return true;
}

} // namespace

std::string exportRegistry(const std::string& keyPath, bool* ok)
{
    if (ok)
        *ok = false;
    std::vector<long long> roots;
    std::vector<std::string> names;
    if (keyPath.empty()) {
        roots = {format::kClassesRootId, format::kCurrentUserId};
    } else {
        if (!splitKeyPath(keyPath, &names) || names.empty())
            return {};
        const long long root = rootIdByName(names.front());
        if (!root)
            return {};
        names.erase(names.begin());
        roots = {root};
    }
    RegistryDatabase db(RegistryDatabase::Mode::Read);
    if (db.status() != ERROR_SUCCESS)
        return {};
    std::string out = kHeader;
    for (long long root : roots) {
        long long top = 0;
        if (findKey(db, root, names, &top) != ERROR_SUCCESS || !exportTree(db, top, &out))
            return {};
    }
    if (ok)
        *ok = true;
    return out;
}

} // namespace velk::reg
