/*
 * Keeps a popup menu as a heap object whose entries sit in a vector in menu order. The handle is
 * the pointer itself, so it is dead once DestroyMenu has deleted it.
 */
#include "Menu.h"

namespace velk::com {

HMENU CreatePopupMenu()
{
    return new Menu;
}

BOOL DestroyMenu(HMENU menu)
{
    if (!menu)
        return FALSE;
    delete menu;
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text)
{
    if (!menu)
        return FALSE;
    // The position bit only steers this call and is not stored with the entry.
    MenuItem item{flags & ~MF_BYPOSITION, id, (text && !(flags & MF_SEPARATOR)) ? text : ""};
    auto& items = menu->items;
    if (flags & MF_BYPOSITION) {
        const auto at = position < items.size() ? items.begin() + position : items.end();
        items.insert(at, std::move(item));
        return TRUE;
    }
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->id == position) {
            items.insert(it, std::move(item));
            return TRUE;
        }
    return FALSE;
}

} // namespace velk::com
