#include "VELKCryptShellExtImpl.h"

#include "ClassRegistration.h"
#include "ComBoundary.h"
#include "HandlerFrame.h"
#include "ShellCommand.h"

#include "integration/MenuTexts.h"

namespace velk::shellext {

HRESULT TVELKCryptShellExtImpl::UpdateRegistry(bool doRegister)
{
    return updateClassRegistry(CLSID_VELKCryptShellExt, kCryptProgId, doRegister);
}

namespace {

using namespace velk::integration;

const HandlerEntries kEntries{{
    HandlerEntry{kEncryptText.menuText, kEncryptText.helpText,
                 &ShellCommand::EncryptSelection},
    HandlerEntry{kWipeText.menuText, kWipeText.helpText,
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
