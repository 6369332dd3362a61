/*
 * Finds a help page on disk and has it shown, either in the program's own viewer or through the
 * desktop. OpenHelpPage supplies the running program's folder to OpenHelpPageFrom, which looks the
 * page up with findHelpPage and then picks the way to show it. A missing page and a failed launch
 * end in the same error message.
 */
#include "platform/launch/HelpPage.h"

#include "platform/launch/Launcher.h"
#include "platform/paths/Paths.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/MessageBox.h"

#include <sys/stat.h>

namespace velk {
namespace {

bool isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string findHelpPage(const std::string& programFolder, const std::string& page)
{
    // With an empty folder the first candidate would be relative, such as "help/index.htm", and be
    // looked up in the working directory.
    if (programFolder.empty())
        return {};
    for (const std::string& candidate :
         {programFolder + page, programFolder + "../share/velk/" + page}) {
        if (isFile(candidate))
            return candidate;
    }
    return {};
}

void OpenHelpPageFrom(const HelpPageServices& services, const std::string& programFolder,
                      const std::string& page, QWidget* owner)
{
    const std::string path = findHelpPage(programFolder, page);
    // Without a web browser the desktop would show the page as source, if at all.
    if (!path.empty() && services.viewer && !services.launcher.hasWebBrowserForHtml()) {
        services.viewer->showPage(path, owner);
        return;
    }
    // LaunchResult starts out as Failed, so a page that was not found reaches the error below
    // without a launch.
    LaunchResult launched;
    if (!path.empty())
        launched = services.launcher.launchDocument(path);
    if (launched.status != LaunchStatus::Ok) {
        services.messages.show(owner,
                    "ERROR: Cannot find help file or no html viewer defined. Try installing Web "
                    "Browser.",
                    kAppTitle, MB_ICONERROR);
        return;
    }
    if (launched.pid)
        services.launcher.waitForProcess(*launched.pid);
}

void OpenHelpPage(const HelpPageServices& services, const std::string& page, QWidget* owner)
{
    OpenHelpPageFrom(services, programFolder(), page, owner);
}

} // namespace velk
