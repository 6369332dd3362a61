#pragma once

#include "platform/com/ShellExtInterfaces.h"

#include <string>
#include <vector>

namespace velk::shellhost {

/// One context-menu handler as Explorer uses it: its module loaded with dlopen, an
/// object of its class made through DllGetClassObject and CreateInstance, initialised
/// with the selection and asked for its entries. The destructor releases the object,
/// asks DllCanUnloadNow and closes the module when it agrees.
class LoadedHandler {
public:
    LoadedHandler() = default;
    ~LoadedHandler();
    LoadedHandler(const LoadedHandler&) = delete;
    LoadedHandler& operator=(const LoadedHandler&) = delete;

    /// Loads `modulePath`, creates the object of `clsid` and initialises it with
    /// `paths`. False with `error` set when any step fails.
    bool load(const std::string& clsid, const std::string& modulePath,
              const std::vector<std::string>& paths, std::string& error);

    /// QueryContextMenu at `index` with identifiers from `firstId`; the number of
    /// identifiers used (0 when it failed or gave none).
    unsigned addEntries(com::HMENU menu, unsigned index, unsigned firstId);

    /// The help text of an entry (GCS_HELPTEXTA); empty when there is none.
    std::string helpText(unsigned offset);

    /// InvokeCommand with the entry's offset; `owner` is the invoking window.
    com::HRESULT invoke(unsigned offset, void* owner);

private:
    void* m_module = nullptr;
    com::IContextMenu* m_menu = nullptr;
};

} // namespace velk::shellhost
