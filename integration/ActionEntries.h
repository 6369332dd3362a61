#pragma once

#include "MenuTexts.h"

// What every file manager's actions share: the four entries and the marks of the
// files we write.
namespace velk::integration {

/// One context-menu entry as the file managers offer it.
struct ActionEntry {
    const char* id;          ///< our identifier (file names, Thunar's unique-id)
    const char* text;        ///< the handler's menu text, passed to --invoke
    const char* description; ///< the action's tooltip in the file managers
    bool encryptedOnly;      ///< offered only on .velf files
};

inline constexpr ActionEntry kActionEntries[] = {
    {"velk-encrypt", kEncryptText.menuText, kEncryptText.description, false},
    {"velk-wipe", kWipeText.menuText, kWipeText.description, false},
    {"velk-decrypt", kDecryptText.menuText, kDecryptText.description, true},
    {"velk-view", kViewText.menuText, kViewText.description, true},
};

/// The MIME type of .velf files, as packaging/velk-mime.xml installs it.
inline constexpr const char* kEncryptedMimeType = "application/x-velk-encrypted";

/// First line of the body of every action file we write: what removal looks for, so
/// that a file of the same name that someone else wrote is never deleted.
inline constexpr const char* kMarker = "Written by VELK's shell integration";

/// First line of the files an installation of VELK carries for all its users (see
/// InstalledPieces.h): they come and go with the installation, never with a user's
/// switch, so they never carry kMarker.
inline constexpr const char* kInstalledMarker = "Installed with VELK for all its users";

/// Whose a file is: the user's, written by the shell integration, or the installation's.
enum class Owner { User, Installation };

} // namespace velk::integration
