#include "InstalledPieces.h"

#include "ActionEntries.h"
#include "DolphinServiceMenus.h"
#include "NemoActions.h"

#include <filesystem>
#include <fstream>

namespace velk::integration {

std::string installationShareFolder(const std::string& shellHost)
{
    const std::filesystem::path bin = std::filesystem::path(shellHost).parent_path();
    return (bin.parent_path() / "share").string();
}

bool installationCarries(const std::string& shellHost, const std::string& name)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(installationShareFolder(shellHost) + "/" + name, ec);
}

std::vector<InstalledPiece> installedPieces(const std::string& shellHost)
{
    std::vector<InstalledPiece> pieces;
    for (bool encrypted : {false, true})
        pieces.push_back({dolphinMenuName(encrypted),
                          dolphinMenu(shellHost, encrypted, Owner::Installation)});
    for (const ActionEntry& entry : kActionEntries)
        pieces.push_back({nemoActionName(entry), nemoAction(shellHost, entry, Owner::Installation)});
    return pieces;
}

std::vector<std::string> writeInstalledPieces(const std::string& shareFolder,
                                              const std::string& shellHost)
{
    namespace fs = std::filesystem;
    std::vector<std::string> errors;
    for (const InstalledPiece& piece : installedPieces(shellHost)) {
        // A plain write: an install step fills a fresh tree (a staging folder, a
        // prefix), and it must leave nothing behind in the installing user's home.
        const fs::path path = fs::path(shareFolder) / piece.name;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << piece.bytes;
        out.close();
        // Dolphin trusts the service menus of the system's data folders and runs
        // others (a prefix in a home) only when they are executable.
        const bool executable = piece.name.starts_with("kio/") && !shellHost.starts_with("/usr/");
        const auto mode = executable ? fs::perms(0755) : fs::perms(0644);
        if (out)
            fs::permissions(path, mode, ec);
        if (!out || ec)
            errors.push_back("cannot write " + path.string()
                             + (ec ? ": " + ec.message() : std::string()));
    }
    return errors;
}

} // namespace velk::integration
