#pragma once

#include <string>
#include <vector>

// The file managers' pieces that an installation of VELK carries for all its users,
// below its share folder where each file manager reads them: Dolphin's service menus,
// Nemo's actions, and the Nautilus and Caja extension (installed from
// packaging/nautilus). They come and go with the installation, so removing a package
// takes them along; the shell integration writes no copy of its own where they are.
namespace velk::integration {

/// One piece: its path below the share folder and its text.
struct InstalledPiece {
    std::string name;
    std::string bytes;
};

/// <prefix>/share for the velk-shell at <prefix>/bin/velk-shell.
std::string installationShareFolder(const std::string& shellHost);

/// Whether the installation that holds `shellHost` carries the piece `name`.
bool installationCarries(const std::string& shellHost, const std::string& name);

/// Dolphin's two service menus and Nemo's four actions, calling `shellHost`.
std::vector<InstalledPiece> installedPieces(const std::string& shellHost);

/// Writes installedPieces(shellHost) below `shareFolder` (the install step, into a
/// staging folder for a package), each readable by all; Dolphin's menus are
/// executable too outside /usr. One line per failure.
std::vector<std::string> writeInstalledPieces(const std::string& shareFolder,
                                              const std::string& shellHost);

} // namespace velk::integration
