#pragma once

#include "platform/com/ShellExtInterfaces.h"

#include <array>
#include <string>
#include <vector>

// What the two handler classes share around their commands: reading the selection,
// inserting the two entries, the help texts and running a chosen entry.
namespace velk::shellext {

using namespace velk::com;

class ShellCommand;

/// One entry of a handler: its menu text, its help text and the command it runs.
struct HandlerEntry {
    const char* menuText;
    const char* helpText;
    bool (ShellCommand::*command)(); ///< true when every selected file was processed
};
using HandlerEntries = std::array<HandlerEntry, 2>;

/// IShellExtInit::Initialize: the CF_HDROP paths of `data` into `selection` (emptied
/// first). S_OK, or E_INVALIDARG when the data object offers no file list or a path
/// cannot be read.
HRESULT readSelection(IDataObject* data, std::vector<std::string>& selection);

/// IContextMenu::QueryContextMenu: nothing and 0 under CMF_DEFAULTONLY, else the two
/// entries at `index` and `index` + 1 with `firstId` and `firstId` + 1, and 2.
HRESULT insertEntries(const HandlerEntries& entries, HMENU menu, UINT index, UINT firstId,
                      UINT flags);

/// IContextMenu::GetCommandString: the help text, ANSI or UTF-16, cut to `size` - 1
/// characters and a zero; E_INVALIDARG above offset 1; other requests write nothing.
HRESULT copyHelpText(const HandlerEntries& entries, UINT_PTR offset, UINT type, char* name,
                     UINT size);

/// IContextMenu::InvokeCommand: refuses string verbs and offsets above 1, then runs the
/// entry's command on `selection` with fresh windows: S_OK when it processed every
/// file, else S_FALSE (still a success to any caller that only asks SUCCEEDED, as
/// Explorer does; velk-shell tells it by its exit status). S_FALSE too when another
/// command of this module is under way and only its window was raised.
HRESULT runEntry(const HandlerEntries& entries, CMINVOKECOMMANDINFO* info,
                 const std::vector<std::string>& selection);

} // namespace velk::shellext
