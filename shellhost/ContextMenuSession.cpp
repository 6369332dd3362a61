/*
 * Turns a selection into a flat list of menu entries that can be run later. Opening loads a
 * handler for each class found and lets it add items to a temporary menu under its own block of
 * identifiers. Each item is then traced back to its handler by identifier, and the menu is
 * destroyed. Entries point to handlers this object owns, so they must not outlive it.
 */
#include "ContextMenuSession.h"

#include "HandlerLookup.h"

namespace velk::shellhost {

using namespace velk::com;

namespace {

// Explorer hands its handlers identifiers from a range of its own; any start will do.
constexpr unsigned kFirstCommandId = 100;

} // namespace

bool ContextMenuSession::open(const std::vector<std::string>& paths)
{
    HMENU menu = CreatePopupMenu();
    struct Range {
        LoadedHandler* handler;
        unsigned first;
        unsigned count;
    };
    std::vector<Range> ranges;
    unsigned nextId = kFirstCommandId;
    for (const std::string& clsid : findHandlerClsids(paths)) {
        const std::string module = findHandlerModule(clsid);
        if (module.empty()) {
            m_problems.push_back("the handler " + clsid + " is not registered (no InprocServer32)");
            continue;
        }
        auto handler = std::make_unique<LoadedHandler>();
        std::string error;
        if (!handler->load(clsid, module, paths, error)) {
            m_problems.push_back(error);
            continue;
        }
        // Inserting at the current item count appends, which keeps the handlers' items in lookup
        // order.
        const unsigned used = handler->addEntries(menu, GetMenuItemCount(menu), nextId);
        ranges.push_back({handler.get(), nextId, used});
        nextId += used;
        m_handlers.push_back(std::move(handler));
    }
    for (const MenuItem& item : menu->items) {
        if (item.flags & MF_SEPARATOR)
            continue;
        for (const Range& range : ranges) {
            if (item.id < range.first || item.id >= range.first + range.count)
                continue;
            // If the first handler used three identifiers, 100 to 102, the second starts at 103,
            // and its item 104 has offset 1. A handler that used none has an empty range and
            // matches nothing.
            const unsigned offset = static_cast<unsigned>(item.id) - range.first;
            m_entries.push_back({item.text, range.handler->helpText(offset), range.handler, offset});
        }
    }
    DestroyMenu(menu);
    return !m_entries.empty();
}

const MenuEntry* ContextMenuSession::find(const std::string& text) const
{
    for (const MenuEntry& entry : m_entries)
        if (entry.text == text)
            return &entry;
    return nullptr;
}

HRESULT ContextMenuSession::run(const MenuEntry& entry, void* owner) const
{
    return entry.handler->invoke(entry.offset, owner);
}

} // namespace velk::shellhost
