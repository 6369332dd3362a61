#pragma once

#include <string>
#include <vector>

// Per-user actions that put the context-menu entries into real file managers. Each
// action runs `velk-shell --invoke "<menu text>" <selected files>`, so the handlers in
// VelkMenu.so do the work exactly as from velk-shell's own menu.
namespace velk::integration {

/// One context-menu entry as the file managers offer it.
struct ActionEntry {
    const char* id;       ///< our identifier (file names, Thunar's unique-id)
    const char* text;     ///< the handler's menu text, passed to --invoke
    const char* helpText; ///< the handler's help text, shown as the action's tooltip
    bool encryptedOnly;   ///< offered only on .velf files
};

inline constexpr ActionEntry kActionEntries[] = {
    {"velk-encrypt", "Encrypt using VELK", "Encrypt a file using VLEK.", false},
    {"velk-wipe", "Wipe using VELK", "Wipe/Delete a file using VLEK.", false},
    {"velk-decrypt", "Decrypt using VELK", "Decrypt an encrypted file using VLEK.", true},
    {"velk-view", "View using VELK", "View an encrypted file using VLEK.", true},
};

/// The MIME type of .velf files, as packaging/velk-mime.xml installs it.
inline constexpr const char* kEncryptedMimeType = "application/x-velk-encrypted";

/// First line of the body of every action file we write: what removal looks for, so
/// that a file of the same name that someone else wrote is never deleted.
inline constexpr const char* kMarker = "Written by VELK's shell integration";

/// The action files of Dolphin, Nautilus and Nemo (not Thunar's shared uca.xml), with
/// their full paths below $XDG_DATA_HOME.
std::vector<std::string> actionFilePaths();

/// Writes every file manager's actions calling `shellHost` (absolute path of
/// velk-shell). Returns one line per file that could not be written.
std::vector<std::string> writeFileManagerActions(const std::string& shellHost);

/// Removes the files writeFileManagerActions wrote (only those carrying kMarker) and
/// our actions from Thunar's uca.xml. Returns one line per failure.
std::vector<std::string> removeFileManagerActions();

/// One line per file manager: which of our actions are present.
std::vector<std::string> describeFileManagerActions();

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
