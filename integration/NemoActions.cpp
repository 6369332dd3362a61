#include "NemoActions.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"
#include "UserFolders.h"

#include <sstream>

namespace velk::integration {

std::string nemoFolder()
{
    return dataHome() + "/nemo/actions/";
}

std::string nemoActionPath(const ActionEntry& entry)
{
    return nemoFolder() + entry.id + ".nemo_action";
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

} // namespace velk::integration
