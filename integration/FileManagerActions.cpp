/*
 * Writes, removes and reports the per-user context-menu entries of the file managers. actionFiles
 * builds one list of paths, contents and modes, and the other functions work from it, so a file
 * added there is written, removed and listed alike. Writing decides for each file on its own
 * whether to remove it, leave it alone or replace it. A failure adds a line to the returned list
 * and the work goes on with the next file. Thunar's actions sit in a file shared with others, so
 * separate calls handle them after the loop.
 */
#include "FileManagerActions.h"

#include "DolphinServiceMenus.h"
#include "InstalledPieces.h"
#include "NautilusScripts.h"
#include "NemoActions.h"
#include "OwnActionFiles.h"
#include "ThunarActions.h"

#include <filesystem>
#include <sys/stat.h>

namespace velk::integration {
namespace {

// Sets the two Nautilus kinds apart, because only one of them may be in place at a time; the
// choice between them does not touch files marked Other.
enum class FileKind { Other, NautilusScript, NautilusExtension };

struct ActionFile {
    std::string path;
    std::string bytes;
    mode_t mode;
    FileKind kind = FileKind::Other;
    /// The piece an installation carries in its place (below its share folder), if any.
    std::string installedAs = {};
};

// Relative to the share folder and without a leading slash, which installationCarries puts in
// itself.
const char* const kInstalledExtension = "nautilus-python/extensions/velk_menu.py";
const char* const kInstalledCajaExtension = "caja-python/extensions/velk_menu.py";

// The order matters: describeFileManagerActions finds each group by its index, so a file added or
// moved here needs the offsets there changed too. An empty shellHost still gives the right paths,
// since it only enters the contents.
std::vector<ActionFile> actionFiles(const std::string& shellHost)
{
    std::vector<ActionFile> files;
    // Dolphin runs only service menus that are executable.
    for (bool encrypted : {false, true})
        files.push_back({dolphinMenuPath(encrypted), dolphinMenu(shellHost, encrypted), 0755,
                         FileKind::Other, dolphinMenuName(encrypted)});
    for (const ActionEntry& entry : kActionEntries)
        files.push_back({nautilusScriptPath(entry), nautilusScript(shellHost, entry), 0755,
                         FileKind::NautilusScript});
    for (const ActionEntry& entry : kActionEntries)
        files.push_back({nemoActionPath(entry), nemoAction(shellHost, entry), 0644, FileKind::Other,
                         nemoActionName(entry)});
    // Inert where python3-caja is missing, so written whatever this machine has.
    files.push_back({cajaExtensionPath(), nautilusExtension(shellHost), 0644, FileKind::Other,
                     kInstalledCajaExtension});
    files.push_back({nautilusExtensionPath(), nautilusExtension(shellHost), 0644,
                     FileKind::NautilusExtension, kInstalledExtension});
    return files;
}

// Whether `file` is the Nautilus kind that is not in use.
bool isOtherNautilusKind(const ActionFile& file, NautilusActions nautilus)
{
    if (file.kind == FileKind::Other)
        return false;
    // With Extension in use, a script gives false != true and counts as the other kind; the
    // extension gives true != true and does not.
    return (file.kind == FileKind::NautilusExtension) != (nautilus == NautilusActions::Extension);
}

} // namespace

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
        if (!file.installedAs.empty() && installationCarries(shellHost, file.installedAs)) {
            // The installation's piece serves, and leaves with it; a copy of ours
            // would double the entries and outlive the installation.
            removeOurFile(file.path, errors);
            continue;
        }
        struct stat info{};
        // lstat does not follow links, so even a dangling link counts as something standing at the
        // path. A file that carries our marker is replaced, which is how a changed shellHost
        // reaches actions written earlier.
        if (::lstat(file.path.c_str(), &info) == 0 && !carriesMarker(file.path)) {
            errors.push_back("not replacing " + file.path + ": it was not written by VELK");
            continue;
        }
        std::string error;
        if (!replaceFile(file.path, file.bytes, file.mode, error))
            errors.push_back(error);
    }
    // Runs even when files above failed, so one file manager's trouble does not keep the entries
    // from Thunar.
    std::string error;
    if (!mergeThunarActions(shellHost, error))
        errors.push_back(error);
    return errors;
}

std::vector<std::string> removeFileManagerActions()
{
    std::vector<std::string> errors;
    // This list holds both Nautilus kinds, so removal need not know which one was written.
    for (const std::string& path : actionFilePaths())
        removeOurFile(path, errors);
    std::string error;
    if (!removeThunarActions(error))
        errors.push_back(error);
    return errors;
}

std::vector<std::string> describeFileManagerActions(const std::string& shellHost)
{
    const std::vector<ActionFile> files = actionFiles(shellHost);
    const std::vector<std::string> paths = actionFilePaths();
    // Counts by marker and not by mere existence, so someone else's file of the same name is not
    // reported as ours.
    auto present = [&](std::size_t from, std::size_t count) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i)
            n += carriesMarker(paths[i]) ? 1 : 0;
        return n;
    };
    // The pieces of the installation, when it carries those of the file at `index`.
    auto installed = [&](std::size_t index) {
        const std::string& name = files[index].installedAs;
        // Without a shellHost, which is the default, there is no installation to look in, and
        // describe falls back to counting the user's own files.
        if (shellHost.empty() || name.empty() || !installationCarries(shellHost, name))
            return std::string();
        // For /usr/bin/velk-shell and the first Dolphin menu this names
        // /usr/share/kio/servicemenus.
        return "installed for all users in "
               + (std::filesystem::path(installationShareFolder(shellHost)) / name)
                     .parent_path()
                     .string();
    };
    auto describe = [&](const std::string& what, std::size_t from, std::size_t count,
                        const std::string& where) {
        // The piece of the group's first file stands for the whole group here.
        const std::string system = installed(from);
        return what + ": "
               + (system.empty() ? std::to_string(present(from, count)) + " of "
                                       + std::to_string(count) + " in " + where
                                 : system);
    };
    // With four entries the groups start at 0 for Dolphin, 2 for the Nautilus scripts, 6 for Nemo,
    // 10 for the Caja extension and 11 for the Nautilus one.
    const std::size_t entries = std::size(kActionEntries);
    std::vector<std::string> lines;
    lines.push_back(describe("Dolphin service menus", 0, 2, dolphinFolder()));
    // The scripts have no installed counterpart, so only the user's own files are counted.
    lines.push_back("Nautilus scripts: " + std::to_string(present(2, entries)) + " of "
                    + std::to_string(entries) + " in " + nautilusScriptsFolder());
    lines.push_back(describe("Nemo actions", 2 + entries, entries, nemoFolder()));
    lines.push_back(describe("Caja extension", 2 + 2 * entries, 1, cajaExtensionPath()));
    lines.push_back(describe("Nautilus extension", 3 + 2 * entries, 1, nautilusExtensionPath()));
    lines.push_back("Thunar actions: " + std::to_string(countThunarActions()) + " of "
                    + std::to_string(entries) + " in " + thunarActionsPath());
    return lines;
}

} // namespace velk::integration
