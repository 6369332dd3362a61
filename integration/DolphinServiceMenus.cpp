#include "DolphinServiceMenus.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"
#include "UserFolders.h"

#include <sstream>

namespace velk::integration {

std::string dolphinFolder()
{
    return dataHome() + "/kio/servicemenus/";
}

std::string dolphinMenuName(bool encrypted)
{
    return encrypted ? "kio/servicemenus/velk-encrypted.desktop" : "kio/servicemenus/velk-files.desktop";
}

std::string dolphinMenuPath(bool encrypted)
{
    return dataHome() + "/" + dolphinMenuName(encrypted);
}

std::string dolphinMenu(const std::string& shellHost, bool encrypted, Owner owner)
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
    // TryExec: a menu whose velk-shell is gone is not shown.
    menu << "# " << (owner == Owner::User ? kMarker : kInstalledMarker) << ".\n"
         << "[Desktop Entry]\nType=Application\nName=VELK\nIcon=velk\nNoDisplay=true\n"
         << "TryExec=" << keyFileValue(shellHost) << "\n"
         << "Exec=" << invokeLine(execQuote(shellHost), execQuote(first->text), "%F") << "\n"
         // all/allfiles is every file and no folder.
         << "MimeType=" << (encrypted ? kEncryptedMimeType : "all/allfiles") << ";\n"
         << "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\nX-KDE-Priority=TopLevel\nActions=" << ids
         << "\n"
         << actions.str();
    return menu.str();
}

} // namespace velk::integration
