// exportRegistry: the registry, or one key's tree, as the text of a regedit export
// (version 5.00): one [section] per key, parents before children and siblings in
// name order, values in the order they were first written.
#include "KeyLookup.h"
#include "Registry.h"
#include "RegistryDatabase.h"
#include "RegistryFormat.h"

#include <sqlite3.h>

#include <cstdio>
#include <unordered_set>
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

// The UTF-16LE bytes regedit shows for a string in hex(1) form, with the terminating
// zero. Bytes that are not UTF-8 stand for themselves, as in Latin-1.
std::string utf16Bytes(const std::string& text)
{
    std::string out;
    auto put = [&out](unsigned unit) {
        out += static_cast<char>(unit & 0xff);
        out += static_cast<char>(unit >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3
                                 : (lead >> 3) == 0x1e ? 4 : 0;
        unsigned point = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f
                                                                                     : lead & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0) == 0x80;
            point = point << 6 | (next & 0x3f);
        }
        if (!valid || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            put(lead);
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            put(0xd800 + ((point - 0x10000) >> 10));
            put(0xdc00 + ((point - 0x10000) & 0x3ff));
        } else {
            put(point);
        }
        i += length;
    }
    put(0);
    return out;
}

std::string valueText(const std::string& name, DWORD type, const std::string& bytes)
{
    const std::string prefix = name.empty() ? "@=" : quoted(name) + "=";
    if (type == REG_SZ) {
        const std::string text = bytes.substr(0, bytes.find('\0'));
        // A quoted .reg string cannot hold a line break; regedit's hex(1) form can.
        if (text.find_first_of("\r\n") != std::string::npos)
            return hexLines(prefix + "hex(1):", utf16Bytes(text));
        return prefix + quoted(text) + '\n';
    }
    if (type == REG_BINARY)
        return hexLines(prefix + "hex:", bytes);
    char tag[24];
    std::snprintf(tag, sizeof tag, "hex(%x):", static_cast<unsigned>(type));
    return hexLines(prefix + tag, bytes);
}

bool isRootId(long long id)
{
    return id == format::kClassesRootId || id == format::kCurrentUserId;
}

// The stored spelling of a key's full path, root first; ERROR_BADDB when the parents
// never reach a root, or a root has a parent.
LONG displayPath(const RegistryDatabase& db, long long id, std::string* path)
{
    Statement up(db, "SELECT parent, name FROM keys WHERE id = ?1");
    std::vector<std::string> names;
    std::unordered_set<long long> seen;
    while (id != format::kNoParent) {
        if (!seen.insert(id).second)
            return ERROR_BADDB;
        up.reset();
        up.bind(1, id);
        const int rc = up.step();
        if (rc == SQLITE_DONE)
            return ERROR_BADDB;
        if (rc != SQLITE_ROW)
            return db.failure();
        names.push_back(up.text(1));
        const long long parent = up.integer(0);
        if (isRootId(id) != (parent == format::kNoParent))
            return ERROR_BADDB;
        id = parent;
    }
    path->clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        *path += (path->empty() ? "" : "\\") + *it;
    return ERROR_SUCCESS;
}

LONG exportTree(const RegistryDatabase& db, long long top, std::string* out)
{
    std::string topPath;
    if (const LONG rc = displayPath(db, top, &topPath); rc != ERROR_SUCCESS)
        return rc;
    Statement values(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
    Statement children(db, "SELECT id, name FROM keys WHERE parent = ?1"
                           " ORDER BY name COLLATE NOCASE, id");
    // Depth first without recursion: a registry may nest deeper than the stack likes.
    // A key met twice means the parents form a cycle: the walk would never end.
    std::vector<std::pair<long long, std::string>> pending{{top, topPath}};
    std::unordered_set<long long> seen{top};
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
            return db.failure();
        *out += '\n';
        children.reset();
        children.bind(1, id);
        std::vector<std::pair<long long, std::string>> below;
        while ((rc = children.step()) == SQLITE_ROW) {
            const long long child = children.integer(0);
            if (isRootId(child) || !seen.insert(child).second)
                return ERROR_BADDB;
            below.emplace_back(child, path + "\\" + children.text(1));
        }
        if (rc != SQLITE_DONE)
            return db.failure();
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return ERROR_SUCCESS;
}

LONG exportInto(const std::string& keyPath, std::string* out)
{
    std::vector<long long> roots;
    std::vector<std::string> names;
    if (keyPath.empty()) {
        roots = {format::kClassesRootId, format::kCurrentUserId};
    } else {
        if (!splitKeyPath(keyPath, &names) || names.empty())
            return ERROR_INVALID_PARAMETER;
        const long long root = rootIdByName(names.front());
        if (!root)
            return ERROR_INVALID_PARAMETER;
        names.erase(names.begin());
        roots = {root};
    }
    RegistryDatabase db(RegistryDatabase::Mode::Read);
    if (db.status() != ERROR_SUCCESS)
        return db.status();
    *out = kHeader;
    for (long long root : roots) {
        long long top = 0;
        if (const LONG rc = findKey(db, root, names, &top); rc != ERROR_SUCCESS)
            return rc;
        if (const LONG rc = exportTree(db, top, out); rc != ERROR_SUCCESS)
            return rc;
    }
    return ERROR_SUCCESS;
}

} // namespace

std::string exportRegistry(const std::string& keyPath, LONG* result)
{
    std::string out;
    const LONG rc = exportInto(keyPath, &out);
    if (result)
        *result = rc;
    if (rc != ERROR_SUCCESS)
        out.clear();
    return out;
}

} // namespace velk::reg
