#include "VELKDecryptShellExtImpl.h"

#include "ClassRegistration.h"
#include "ComBoundary.h"
#include "HandlerFrame.h"
#include "ShellCommand.h"

#include "integration/MenuTexts.h"

namespace velk::shellext {

HRESULT TVELKDecryptShellExtImpl::UpdateRegistry(bool doRegister)
{
    return updateClassRegistry(CLSID_VELKDecryptShellExt, kDecryptProgId, doRegister);
}

namespace {

using namespace velk::integration;

const HandlerEntries kEntries{{
    HandlerEntry{kDecryptText.menuText, kDecryptText.helpText,
                 &ShellCommand::DecryptSelection},
    HandlerEntry{kViewText.menuText, kViewText.helpText,
                 &ShellCommand::ViewSelection},
}};

} // namespace

HRESULT TVELKDecryptShellExtImpl::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY)
{
    return guardBoundary([&] { return readSelection(data, m_selection); });
}

HRESULT TVELKDecryptShellExtImpl::QueryContextMenu(HMENU menu, UINT index, UINT firstId,
                                                 UINT, UINT flags)
{
    return guardBoundary([&] { return insertEntries(kEntries, menu, index, firstId, flags); });
}

HRESULT TVELKDecryptShellExtImpl::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    return guardBoundary([&] { return runEntry(kEntries, info, m_selection); });
}

HRESULT TVELKDecryptShellExtImpl::GetCommandString(UINT_PTR offset, UINT type, UINT*,
                                                 char* name, UINT size)
{
    return guardBoundary([&] { return copyHelpText(kEntries, offset, type, name, size); });
}

} // namespace velk::shellext
