#include "VELKCryptShellExtImpl.h"

#include "ClassRegistration.h"
#include "ComBoundary.h"
#include "HandlerFrame.h"
#include "ShellCommand.h"

namespace velk::shellext {

HRESULT TVELKCryptShellExtImpl::UpdateRegistry(bool doRegister)
{
    return updateClassRegistry(CLSID_VELKCryptShellExt, kCryptProgId, doRegister);
}

namespace {

const HandlerEntries kEntries{{
    HandlerEntry{"Encrypt using VELK", "Encrypt a file using VLEK.",
                 &ShellCommand::EncryptSelection},
    HandlerEntry{"Wipe using VELK", "Wipe/Delete a file using VLEK.",
                 &ShellCommand::WipeSelection},
}};

} // namespace

HRESULT TVELKCryptShellExtImpl::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY)
{
    return guardBoundary([&] { return readSelection(data, m_selection); });
}

HRESULT TVELKCryptShellExtImpl::QueryContextMenu(HMENU menu, UINT index, UINT firstId,
                                                 UINT, UINT flags)
{
    return guardBoundary([&] { return insertEntries(kEntries, menu, index, firstId, flags); });
}

HRESULT TVELKCryptShellExtImpl::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    return guardBoundary([&] { return runEntry(kEntries, info, m_selection); });
}

HRESULT TVELKCryptShellExtImpl::GetCommandString(UINT_PTR offset, UINT type, UINT*,
                                                 char* name, UINT size)
{
    return guardBoundary([&] { return copyHelpText(kEntries, offset, type, name, size); });
}

} // namespace velk::shellext
