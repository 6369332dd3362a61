#pragma once

#include <string>

class QWidget;

namespace velk {

class HelpViewer;
class LaunchService;
class MessageBoxService;

/// What opening a help page calls on: the desktop's launcher, the message box of
/// its error, and the program's own viewer (null for programs without windows).
struct HelpPageServices {
    LaunchService& launcher;
    MessageBoxService& messages;
    HelpViewer* viewer = nullptr;
};

/// The page opened from the main window's Help.
inline constexpr const char* kHelpIndexPage = "help/index.htm";
/// The page opened from the keys window's Help.
inline constexpr const char* kHelpChoosePage = "help/choose.htm";

/// Where a help page lies for a program in `programFolder` (with trailing '/'):
/// beside the program first (a build tree), then in the installed data folder
/// (<programFolder>/../share/velk/<page>). Empty when neither exists.
std::string findHelpPage(const std::string& programFolder, const std::string& page);

/// Opens a help page (e.g. kHelpIndexPage) of the running program with the
/// desktop's viewer for it and waits, without processing events, until a viewer
/// started for it has ended. Shows the help error, owned by `owner`, when no page
/// or no viewer is found.
void OpenHelpPage(const HelpPageServices& services, const std::string& page, QWidget* owner);

/// The same for the help folder of a program elsewhere (the shell extension looks
/// beside its own module).
///
/// Both show a found page in the program's HelpViewer instead when the desktop has
/// no web browser for HTML.
void OpenHelpPageFrom(const HelpPageServices& services, const std::string& programFolder,
                      const std::string& page, QWidget* owner);

} // namespace velk
