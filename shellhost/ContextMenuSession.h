#pragma once

#include "LoadedHandler.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::shellhost {

/// One entry of the combined context menu.
struct MenuEntry {
    std::string text;
    std::string helpText;
    LoadedHandler* handler = nullptr;
    unsigned offset = 0; ///< the entry's command offset within its handler
};

/// The context menu of one selection: every registered handler for it loaded,
/// initialised and asked for its entries into one menu, in registry order.
class ContextMenuSession {
public:
    /// Finds and loads the handlers. Handlers that cannot be used are skipped and
    /// described in problems(); false when no handler gave an entry.
    bool open(const std::vector<std::string>& paths);

    const std::vector<MenuEntry>& entries() const { return m_entries; }
    const std::vector<std::string>& problems() const { return m_problems; }

    /// The entry with exactly this text, or null.
    const MenuEntry* find(const std::string& text) const;

    /// Runs an entry through InvokeCommand; `owner` is the invoking window or null.
    com::HRESULT run(const MenuEntry& entry, void* owner) const;

private:
    std::vector<std::unique_ptr<LoadedHandler>> m_handlers;
    std::vector<MenuEntry> m_entries;
    std::vector<std::string> m_problems;
};

} // namespace velk::shellhost
