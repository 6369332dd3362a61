#pragma once

#include <string>
#include <vector>

// Per-user actions that put the context-menu entries into real file managers. Each
// action runs `velk-shell --invoke "<menu text>" <selected files>`, so the handlers in
// VelkMenu.so do the work exactly as from velk-shell's own menu.
namespace velk::integration {

/// One context-menu entry as the file managers offer it.
struct ActionEntry {
    const char* id;          ///< our identifier (file names, Thunar's unique-id)
    const char* text;        ///< the handler's menu text, passed to --invoke
    const char* description; ///< the action's tooltip in the file managers
    bool encryptedOnly;      ///< offered only on .velf files
};

inline constexpr ActionEntry kActionEntries[] = {
    {"velk-encrypt", "Encrypt using VELK", "Encrypt the selected files using VELK.", false},
    {"velk-wipe", "Wipe using VELK", "Wipe (destroy) the selected files using VELK.", false},
    {"velk-decrypt", "Decrypt using VELK", "Decrypt the selected encrypted files using VELK.", true},
    {"velk-view", "View using VELK", "View the selected encrypted files using VELK.", true},
};

/// How Nautilus gets the entries: at the top level of its menu through its Python
/// extension interface (python3-nautilus), or, where that is missing, as scripts in
/// its Scripts submenu.
enum class NautilusActions { Extension, Scripts };

/// Extension when Nautilus's Python extension interface is installed, else Scripts.
NautilusActions detectNautilusActions();

/// File name of the Nautilus extension as the integration writes it for the user;
/// a system-wide install names its copy velk_menu.py, which then steps aside.
inline constexpr const char* kNautilusUserExtension = "velk_menu_user.py";

/// The MIME type of .velf files, as packaging/velk-mime.xml installs it.
inline constexpr const char* kEncryptedMimeType = "application/x-velk-encrypted";

/// First line of the body of every action file we write: what removal looks for, so
/// that a file of the same name that someone else wrote is never deleted.
inline constexpr const char* kMarker = "Written by VELK's shell integration";

/// The action files of Dolphin, Nautilus (scripts and extension), Nemo and Caja (the
/// same extension; not Thunar's shared uca.xml), with their full paths below
/// $XDG_DATA_HOME; Nautilus's extension comes last.
std::vector<std::string> actionFilePaths();

/// The action files that writing with `nautilus` produces: all but the other
/// Nautilus kind.
std::vector<std::string> actionFilePaths(NautilusActions nautilus);

/// Writes every file manager's actions calling `shellHost` (absolute path of
/// velk-shell), for Nautilus the kind `nautilus` names (our files of the other kind
/// are removed). None of them is offered on folders. Returns one line per file that
/// could not be written.
std::vector<std::string> writeFileManagerActions(
    const std::string& shellHost, NautilusActions nautilus = detectNautilusActions());

/// Removes the files writeFileManagerActions wrote (only those carrying kMarker) and
/// our actions from Thunar's uca.xml. Returns one line per failure.
std::vector<std::string> removeFileManagerActions();

/// One line per file manager: which of our actions are present.
std::vector<std::string> describeFileManagerActions();

/// A Python string literal of `text` (UTF-8 kept, quotes, backslashes and controls escaped).
std::string pythonQuote(const std::string& text);

/// Quoting for a POSIX shell (and g_shell_parse_argv): 'text' with ' as '\''.
std::string shellQuote(const std::string& text);

/// An argument of a desktop entry's Exec key, quoted as the Desktop Entry
/// Specification asks and escaped for a string value.
std::string execQuote(const std::string& text);

/// Writes `bytes` to `path` atomically (a temporary file beside it, then a rename)
/// with mode `mode`; false with `error` set on failure, the old file untouched.
bool replaceFile(const std::string& path, const std::string& bytes, unsigned mode,
                 std::string& error);

} // namespace velk::integration
