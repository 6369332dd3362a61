#pragma once

#include "HResult.h"

#include <string>
#include <vector>

// A menu being built for a context menu: handlers insert entries with InsertMenuA,
// the host then shows the result as a real popup menu.
namespace velk::com {

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
};

struct Menu {
    std::vector<MenuItem> items;
};
using HMENU = Menu*;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);

/// Inserts an entry before the item at `position` (MF_BYPOSITION; a position past the
/// end appends) or before the item whose identifier is `position` (MF_BYCOMMAND; FALSE
/// when there is none).
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);

} // namespace velk::com
