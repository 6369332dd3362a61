#include "FileManagerActions.h"

#include "NautilusExtensionSource.h"
#include "ThunarActions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::integration {
namespace {

namespace fs = std::filesystem;

std::string dataHome()
{
    if (const char* set = std::getenv("XDG_DATA_HOME"); set && set[0] == '/')
        return set;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string dolphinFolder() { return dataHome() + "/kio/servicemenus/"; }
std::string nautilusFolder() { return dataHome() + "/nautilus/scripts/"; }
std::string nemoFolder() { return dataHome() + "/nemo/actions/"; }
std::string nautilusExtensionPath()
{
    return dataHome() + "/nautilus-python/extensions/" + kNautilusUserExtension;
}
// Caja (MATE) loads the same extension through its own Python interface.
std::string cajaExtensionPath()
{
    return dataHome() + "/caja-python/extensions/" + kNautilusUserExtension;
}

// Dolphin offers a service menu for one set of types, so the entries come in two
// files: one for every file, one for encrypted files.
std::string dolphinPath(bool encrypted)
{
    return dolphinFolder() + (encrypted ? "velk-encrypted.desktop" : "velk-files.desktop");
}

// Nautilus shows a script's file name as its menu text.
std::string nautilusPath(const ActionEntry& entry) { return nautilusFolder() + entry.text; }
std::string nemoPath(const ActionEntry& entry)
{
    return nemoFolder() + entry.id + ".nemo_action";
}

// A key-file string value: backslashes, line breaks and a leading blank escaped.
std::string keyFileValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string invokeLine(const std::string& quotedHost, const std::string& quotedText,
                       const char* files)
{
    return quotedHost + " --invoke " + quotedText + " " + files;
}

std::string dolphinMenu(const std::string& shellHost, bool encrypted)
{
    // Dolphin reads the actions of an Application entry as of a Service one, and an
    // Application entry is one desktop-file-validate accepts; NoDisplay keeps it out
    // of application menus.
    std::ostringstream out;
    std::ostringstream actions;
    const ActionEntry* first = nullptr;
    for (const ActionEntry& entry : kActionEntries) {
        if (entry.encryptedOnly != encrypted)
            continue;
        if (!first)
            first = &entry;
        out << entry.id << ";";
        actions << "\n[Desktop Action " << entry.id << "]\nName=" << entry.text << "\nIcon=velk\n"
                << "Exec=" << invokeLine(execQuote(shellHost), execQuote(entry.text), "%F") << "\n";
    }
    const std::string ids = out.str();
    std::ostringstream menu;
    menu << "# " << kMarker << ".\n"
         << "[Desktop Entry]\nType=Application\nName=VELK\nIcon=velk\nNoDisplay=true\n"
         << "Exec=" << invokeLine(execQuote(shellHost), execQuote(first->text), "%F") << "\n"
         // all/allfiles is every file and no folder.
         << "MimeType=" << (encrypted ? kEncryptedMimeType : "all/allfiles") << ";\n"
         << "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\nX-KDE-Priority=TopLevel\nActions=" << ids
         << "\n"
         << actions.str();
    return menu.str();
}

std::string nautilusScript(const std::string& shellHost, const ActionEntry& entry)
{
    std::ostringstream out;
    out << "#!/bin/sh\n# " << kMarker << ".\n";
    if (entry.encryptedOnly)
        // Nautilus offers scripts on every file; velk-shell tells the user in a
        // message box when the selection holds files that are not encrypted.
        out << "# Offered on every file by Nautilus: velk-shell refuses, in a message box,\n"
               "# a selection that holds files other than encrypted (.velf) ones.\n";
    out << "# Nautilus offers scripts on folders too: velk-shell refuses them in a message box.\n";
    out << "exec " << invokeLine(shellQuote(shellHost), shellQuote(entry.text), "\"$@\"")
        << "\n";
    return out.str();
}

std::string nemoAction(const std::string& shellHost, const ActionEntry& entry)
{
    std::ostringstream out;
    out << "# " << kMarker << ".\n"
        << "[Nemo Action]\nActive=true\nName=" << entry.text << "\nComment=" << entry.description
        << "\nExec="
        << keyFileValue(invokeLine(shellQuote(shellHost), shellQuote(entry.text), "%F"))
        << "\nIcon-Name=velk\nSelection=NotNone\n"
        // "nodirs" is every file and no folder.
        << "Extensions=" << (entry.encryptedOnly ? "velf;" : "nodirs;") << "\n";
    return out.str();
}

bool carriesMarker(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < 3 && std::getline(in, line); ++i)
        if (line.find(kMarker) != std::string::npos)
            return true;
    return false;
}

void removeOurFile(const std::string& path, std::vector<std::string>& errors)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (!S_ISREG(info.st_mode) || !carriesMarker(path))
        return; // not ours: leave it
    if (::unlink(path.c_str()) != 0)
        errors.push_back("cannot remove " + path + ": " + std::strerror(errno));
}

std::string nautilusExtension(const std::string& shellHost)
{
    std::string source = kNautilusExtensionSource;
    const std::string placeholder = "\"@VELK_SHELL@\"";
    if (const auto at = source.find(placeholder); at != std::string::npos)
        source.replace(at, placeholder.size(), pythonQuote(shellHost));
    return "# " + std::string(kMarker) + ".\n" + source;
}

enum class FileKind { Other, NautilusScript, NautilusExtension };

struct ActionFile {
    std::string path;
    std::string bytes;
    unsigned mode;
    FileKind kind = FileKind::Other;
};

std::vector<ActionFile> actionFiles(const std::string& shellHost)
{
    std::vector<ActionFile> files;
    // Dolphin runs only service menus that are executable.
    files.push_back({dolphinPath(false), dolphinMenu(shellHost, false), 0755});
    files.push_back({dolphinPath(true), dolphinMenu(shellHost, true), 0755});
    for (const ActionEntry& entry : kActionEntries)
        files.push_back({nautilusPath(entry), nautilusScript(shellHost, entry), 0755,
                         FileKind::NautilusScript});
    for (const ActionEntry& entry : kActionEntries)
        files.push_back({nemoPath(entry), nemoAction(shellHost, entry), 0644});
    // Inert where python3-caja is missing, so written whatever this machine has.
    files.push_back({cajaExtensionPath(), nautilusExtension(shellHost), 0644});
    files.push_back({nautilusExtensionPath(), nautilusExtension(shellHost), 0644,
                     FileKind::NautilusExtension});
    return files;
}

// Whether `file` is the Nautilus kind that is not in use.
bool isOtherNautilusKind(const ActionFile& file, NautilusActions nautilus)
{
    if (file.kind == FileKind::Other)
        return false;
    return (file.kind == FileKind::NautilusExtension) != (nautilus == NautilusActions::Extension);
}

} // namespace

NautilusActions detectNautilusActions()
{
    // python3-nautilus puts its loader among Nautilus's extension modules.
    glob_t found{};
    bool any = false;
    for (const char* pattern : {"/usr/lib/*/nautilus/extensions-*/libnautilus-python.so",
                                "/usr/lib*/nautilus/extensions-*/libnautilus-python.so"}) {
        if (::glob(pattern, 0, nullptr, &found) == 0)
            any = any || found.gl_pathc > 0;
        ::globfree(&found);
    }
    return any ? NautilusActions::Extension : NautilusActions::Scripts;
}

std::string pythonQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string execQuote(const std::string& text)
{
    // Inside double quotes the Exec key wants ", `, $ and \ escaped with a backslash;
    // a literal % is written %%; then the value's own escaping doubles backslashes.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return keyFileValue(quoted);
}

bool replaceFile(const std::string& path, const std::string& bytes, unsigned mode,
                 std::string& error)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string temporary = path + ".velk-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = "cannot write " + path + ": " + std::strerror(ok ? errno : savedErrno);
    ::unlink(temporary.c_str());
    return false;
}

std::vector<std::string> actionFilePaths()
{
    std::vector<std::string> paths;
    for (const ActionFile& file : actionFiles(std::string()))
        paths.push_back(file.path);
    return paths;
}

std::vector<std::string> actionFilePaths(NautilusActions nautilus)
{
    std::vector<std::string> paths;
    for (const ActionFile& file : actionFiles(std::string()))
        if (!isOtherNautilusKind(file, nautilus))
            paths.push_back(file.path);
    return paths;
}

std::vector<std::string> writeFileManagerActions(const std::string& shellHost,
                                                 NautilusActions nautilus)
{
    std::vector<std::string> errors;
    for (const ActionFile& file : actionFiles(shellHost)) {
        if (isOtherNautilusKind(file, nautilus)) {
            removeOurFile(file.path, errors); // never both kinds: the entries would show twice
            continue;
        }
        struct stat info{};
        if (::lstat(file.path.c_str(), &info) == 0 && !carriesMarker(file.path)) {
            errors.push_back("not replacing " + file.path + ": it was not written by VELK");
            continue;
        }
        std::string error;
        if (!replaceFile(file.path, file.bytes, file.mode, error))
            errors.push_back(error);
    }
    std::string error;
    if (!mergeThunarActions(shellHost, error))
        errors.push_back(error);
    return errors;
}

std::vector<std::string> removeFileManagerActions()
{
    std::vector<std::string> errors;
    for (const std::string& path : actionFilePaths())
        removeOurFile(path, errors);
    std::string error;
    if (!removeThunarActions(error))
        errors.push_back(error);
    return errors;
}

std::vector<std::string> describeFileManagerActions()
{
    const std::vector<std::string> paths = actionFilePaths();
    auto present = [&](std::size_t from, std::size_t count) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i)
            n += carriesMarker(paths[i]) ? 1 : 0;
        return n;
    };
    const std::size_t entries = std::size(kActionEntries);
    std::vector<std::string> lines;
    lines.push_back("Dolphin service menus: " + std::to_string(present(0, 2)) + " of 2 in "
                    + dolphinFolder());
    lines.push_back("Nautilus scripts: " + std::to_string(present(2, entries)) + " of "
                    + std::to_string(entries) + " in " + nautilusFolder());
    lines.push_back("Nemo actions: " + std::to_string(present(2 + entries, entries)) + " of "
                    + std::to_string(entries) + " in " + nemoFolder());
    lines.push_back("Caja extension: " + std::to_string(present(2 + 2 * entries, 1))
                    + " of 1 in " + cajaExtensionPath());
    lines.push_back("Nautilus extension: " + std::to_string(present(3 + 2 * entries, 1))
                    + " of 1 in " + nautilusExtensionPath());
    lines.push_back("Thunar actions: " + std::to_string(countThunarActions()) + " of "
                    + std::to_string(entries) + " in " + thunarActionsPath());
    return lines;
}

} // namespace velk::integration
