/*
 * Chooses how Nautilus gets its entries by looking for the Python loader on disk, and builds the
 * extension's text and paths for Nautilus and Caja.
 */
#include "NautilusExtension.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"
#include "NautilusExtensionSource.h"
#include "UserFolders.h"

#include <glob.h>

namespace velk::integration {

NautilusActions detectNautilusActions()
{
    // python3-nautilus puts its loader among Nautilus's extension modules.
    glob_t found{};
    bool any = false;
    // The first pattern covers a folder below /usr/lib, such as one per architecture; the second
    // covers /usr/lib itself and siblings like /usr/lib64.
    for (const char* pattern : {"/usr/lib/*/nautilus/extensions-*/libnautilus-python.so",
                                "/usr/lib*/nautilus/extensions-*/libnautilus-python.so"}) {
        if (::glob(pattern, 0, nullptr, &found) == 0)
            any = any || found.gl_pathc > 0;
        ::globfree(&found);
    }
    return any ? NautilusActions::Extension : NautilusActions::Scripts;
}

std::string nautilusExtensionPath()
{
    return dataHome() + "/nautilus-python/extensions/" + kNautilusUserExtension;
}

std::string cajaExtensionPath()
{
    return dataHome() + "/caja-python/extensions/" + kNautilusUserExtension;
}

std::string nautilusExtension(const std::string& shellHost)
{
    std::string source = kNautilusExtensionSource;
    const std::string placeholder = "\"@VELK_SHELL@\"";
    // The placeholder includes its quotes, because pythonQuote supplies the complete literal. The
    // marker goes in front as the first line, within the three that carriesMarker reads.
    if (const auto at = source.find(placeholder); at != std::string::npos)
        source.replace(at, placeholder.size(), pythonQuote(shellHost));
    return "# " + std::string(kMarker) + ".\n" + source;
}

} // namespace velk::integration
