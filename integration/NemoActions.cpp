#include "NemoActions.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"
#include "UserFolders.h"

#include <sstream>

namespace velk::integration {
namespace {

// One item of a key file's list, whose items end with ';'.
std::string listItem(const std::string& value)
{
    std::string item;
    for (char c : value) {
        if (c == ';')
            item += '\\';
        item += c;
    }
    return item;
}

} // namespace

std::string nemoFolder()
{
    return dataHome() + "/nemo/actions/";
}

std::string nemoActionName(const ActionEntry& entry)
{
    return std::string("nemo/actions/") + entry.id + ".nemo_action";
}

std::string nemoActionPath(const ActionEntry& entry)
{
    return dataHome() + "/" + nemoActionName(entry);
}

std::string nemoAction(const std::string& shellHost, const ActionEntry& entry, Owner owner)
{
    std::ostringstream out;
    out << "# " << (owner == Owner::User ? kMarker : kInstalledMarker) << ".\n"
        << "[Nemo Action]\nActive=true\nName=" << entry.text << "\nComment=" << entry.description
        << "\nExec="
        << keyFileValue(invokeLine(shellQuote(shellHost), shellQuote(entry.text), "%F"))
        << "\nIcon-Name=velk\nSelection=NotNone\n"
        // An absolute path: the action is hidden while that file is missing.
        << "Dependencies=" << listItem(keyFileValue(shellHost)) << ";\n"
        // "nodirs" is every file and no folder.
        << "Extensions=" << (entry.encryptedOnly ? "velf;" : "nodirs;") << "\n";
    return out.str();
}

} // namespace velk::integration
