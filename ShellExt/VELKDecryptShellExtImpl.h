#pragma once

#include "ShellExtObject.h"

#include <string>
#include <vector>

namespace velk::shellext {

/// The handler class VELKDecryptShellExt.
class TVELKDecryptShellExtImpl final
    : public ShellExtObject<TVELKDecryptShellExtImpl, IVELKDecryptShellExt> {
public:
    static constexpr const IID& kOwnIid = IID_IVELKDecryptShellExt;

    explicit TVELKDecryptShellExtImpl(IUnknown* outer) : ShellExtObject(outer) {}
    ~TVELKDecryptShellExtImpl() = default;

    /// Writes (or removes) the class's registry entries; the object map's registration
    /// function.
    static HRESULT UpdateRegistry(bool doRegister);

    HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) override;
    HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId,
                             UINT flags) override;
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* name,
                             UINT size) override;

private:
    /// The paths of the most recent Initialize of this object: a command works on
    /// the selection its own menu was built for, whatever other objects receive.
    std::vector<std::string> m_selection;
};

} // namespace velk::shellext
