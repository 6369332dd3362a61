#include "VELKCryptShellExtImpl.h"

#include "ClassRegistration.h"

namespace velk::shellext {

HRESULT TVELKCryptShellExtImpl::UpdateRegistry(bool doRegister)
{
    return updateClassRegistry(CLSID_VELKCryptShellExt, kCryptProgId, doRegister);
}

// The menu entries and their commands come with the crypt handler itself.
HRESULT TVELKCryptShellExtImpl::Initialize(PCIDLIST_ABSOLUTE, IDataObject*, HKEY)
{
    return E_NOTIMPL;
}

HRESULT TVELKCryptShellExtImpl::QueryContextMenu(HMENU, UINT, UINT, UINT, UINT)
{
    return E_NOTIMPL;
}

HRESULT TVELKCryptShellExtImpl::InvokeCommand(CMINVOKECOMMANDINFO*)
{
    return E_NOTIMPL;
}

HRESULT TVELKCryptShellExtImpl::GetCommandString(UINT_PTR, UINT, UINT*, char*, UINT)
{
    return E_NOTIMPL;
}

} // namespace velk::shellext
