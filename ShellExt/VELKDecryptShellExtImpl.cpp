#include "VELKDecryptShellExtImpl.h"

#include "ClassRegistration.h"

namespace velk::shellext {

HRESULT TVELKDecryptShellExtImpl::UpdateRegistry(bool doRegister)
{
    return updateClassRegistry(CLSID_VELKDecryptShellExt, kDecryptProgId, doRegister);
}

// The menu entries and their commands come with the decrypt handler itself.
HRESULT TVELKDecryptShellExtImpl::Initialize(PCIDLIST_ABSOLUTE, IDataObject*, HKEY)
{
    return E_NOTIMPL;
}

HRESULT TVELKDecryptShellExtImpl::QueryContextMenu(HMENU, UINT, UINT, UINT, UINT)
{
    return E_NOTIMPL;
}

HRESULT TVELKDecryptShellExtImpl::InvokeCommand(CMINVOKECOMMANDINFO*)
{
    return E_NOTIMPL;
}

HRESULT TVELKDecryptShellExtImpl::GetCommandString(UINT_PTR, UINT, UINT*, char*, UINT)
{
    return E_NOTIMPL;
}

} // namespace velk::shellext
