#include "NautilusScripts.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"
#include "MissingHostNotice.h"
#include "UserFolders.h"

#include <sstream>

namespace velk::integration {

std::string nautilusScriptsFolder()
{
    return dataHome() + "/nautilus/scripts/";
}

std::string nautilusScriptPath(const ActionEntry& entry)
{
    return nautilusScriptsFolder() + entry.text;
}

std::string nautilusScript(const std::string& shellHost, const ActionEntry& entry)
{
    std::ostringstream out;
    out << "#!/bin/sh\n# " << kMarker << ".\n";
    if (entry.encryptedOnly)
        // Nautilus offers scripts on every file; velk-shell tells the user in a
        // message box when the selection holds files that are not encrypted.
        out << "# Offered on every file by Nautilus: velk-shell refuses, in a message box,\n"
               "# a selection that holds files other than encrypted (.velf) ones.\n";
    out << "# Nautilus offers scripts on folders too: velk-shell refuses them in a message box.\n";
    // The script stays when VELK is removed: then it says so.
    out << guardedInvokeCommands(shellHost, entry, "\"$@\"",
                                 "Remove the entry by deleting its file in Nautilus's scripts folder "
                                 "(Scripts, Open Scripts Folder).")
        << "\n";
    return out.str();
}

} // namespace velk::integration
