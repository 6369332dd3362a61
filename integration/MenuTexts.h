#pragma once

// The texts of VELK's four context-menu entries, written here once for the handlers
// in VelkMenu.so, velk-shell, the file managers' action files and the Nautilus
// extension.
namespace velk::integration {

/// One context-menu entry's texts.
struct MenuText {
    /// What the menu shows; velk-shell --invoke and the file managers' actions name
    /// the entry by it.
    const char* menuText;
    /// What the handler's GetCommandString answers (the handlers' own wording).
    const char* helpText;
    /// The tooltip the file managers show for the entry.
    const char* description;
};

// integration/CMakeLists.txt reads these four at configure time for the Nautilus
// extension's tooltips: keep each a `MenuText k...Text{...}` of three plain string
// literals (no backslash, quote or semicolon inside).
inline constexpr MenuText kEncryptText{"Encrypt using VELK", "Encrypt a file using VLEK.",
                                       "Encrypt the selected files using VELK."};
inline constexpr MenuText kWipeText{"Wipe using VELK", "Wipe/Delete a file using VLEK.",
                                    "Wipe (destroy) the selected files using VELK."};
inline constexpr MenuText kDecryptText{"Decrypt using VELK", "Decrypt an encrypted file using VLEK.",
                                       "Decrypt the selected encrypted files using VELK."};
inline constexpr MenuText kViewText{"View using VELK", "View an encrypted file using VLEK.",
                                    "View the selected encrypted files using VELK."};

} // namespace velk::integration
