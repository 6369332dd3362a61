#pragma once

#include "ClassRegistration.h"
#include "ComBoundary.h"
#include "HandlerFrame.h"
#include "ShellExtObject.h"

#include <string>
#include <vector>

namespace velk::shellext {

/// A context-menu handler class: the COM object of ShellExtObject with the two entries
/// of `Class`. `Class` names what sets one handler class apart from the other:
///   - `OwnInterface`, `kOwnIid`: the class's own interface and its IID;
///   - `kClassId`, `kProgId`: the class identifier and ProgID it registers;
///   - `kEntries`: its two entries (menu text, help text, command), by command offset.
template <typename Class>
class ContextMenuHandler final
    : public ShellExtObject<ContextMenuHandler<Class>, typename Class::OwnInterface> {
public:
    static constexpr const IID& kOwnIid = Class::kOwnIid;

    explicit ContextMenuHandler(IUnknown* outer)
        : ShellExtObject<ContextMenuHandler<Class>, typename Class::OwnInterface>(outer)
    {
    }
    ~ContextMenuHandler() = default;

    /// Writes (or removes) the class's registry entries; the object map's registration
    /// function.
    static HRESULT UpdateRegistry(bool doRegister)
    {
        return updateClassRegistry(Class::kClassId, Class::kProgId, doRegister);
    }

    HRESULT Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) override
    {
        return guardBoundary([&] { return readSelection(data, m_selection); });
    }
    HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT, UINT flags) override
    {
        return guardBoundary(
            [&] { return insertEntries(Class::kEntries, menu, index, firstId, flags); });
    }
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override
    {
        return guardBoundary([&] { return runEntry(Class::kEntries, info, m_selection); });
    }
    HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT*, char* name, UINT size) override
    {
        return guardBoundary(
            [&] { return copyHelpText(Class::kEntries, offset, type, name, size); });
    }

private:
    /// The paths of the most recent Initialize of this object: a command works on
    /// the selection its own menu was built for, whatever other objects receive.
    std::vector<std::string> m_selection;
};

} // namespace velk::shellext
