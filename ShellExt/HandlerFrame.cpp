#include "HandlerFrame.h"

#include "ShellCommand.h"
#include "ModuleLock.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace velk::shellext {

namespace {

// Gives the medium back however the reading ends: a path that cannot be allocated
// throws out of the loop, and the boundary above turns that into an HRESULT.
class HeldMedium {
public:
    explicit HeldMedium(STGMEDIUM& medium) : m_medium(medium) {}
    HeldMedium(const HeldMedium&) = delete;
    HeldMedium& operator=(const HeldMedium&) = delete;
    ~HeldMedium()
    {
        if (m_locked)
            GlobalUnlock(m_medium.hGlobal);
        ReleaseStgMedium(&m_medium);
    }
    HDROP lock()
    {
        auto drop = static_cast<HDROP>(GlobalLock(m_medium.hGlobal));
        m_locked = drop != nullptr;
        return drop;
    }

private:
    STGMEDIUM& m_medium;
    bool m_locked = false;
};

} // namespace

HRESULT readSelection(IDataObject* data, std::vector<std::string>& selection)
{
    selection.clear();
    if (!data)
        return E_INVALIDARG;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    if (FAILED(data->GetData(&format, &medium)))
        return E_INVALIDARG;
    HeldMedium held(medium);
    const HDROP drop = held.lock();
    if (!drop)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    for (UINT i = 0; i < DragQueryFileA(drop, kQueryFileCount, nullptr, 0); ++i) {
        // The length is asked first: a fixed buffer would cut a long path and hand
        // the commands the name of some other file.
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(length, '\0');
        if (length == 0 || DragQueryFileA(drop, i, path.data(), length + 1) != length) {
            result = E_INVALIDARG;
            continue;
        }
        selection.push_back(std::move(path));
        result = S_OK;
    }
    return result;
}

HRESULT insertEntries(const HandlerEntries& entries, HMENU menu, UINT index, UINT firstId,
                      UINT flags)
{
    if (flags & CMF_DEFAULTONLY)
        return 0;
    for (UINT i = 0; i < entries.size(); ++i)
        InsertMenuA(menu, index + i, MF_BYPOSITION | MF_STRING, firstId + i, entries[i].menuText);
    return static_cast<HRESULT>(entries.size());
}

HRESULT copyHelpText(const HandlerEntries& entries, UINT_PTR offset, UINT type, char* name,
                     UINT size)
{
    if (offset >= entries.size())
        return E_INVALIDARG;
    if (type != GCS_HELPTEXTA && type != GCS_HELPTEXTW)
        return S_OK;
    if (!name || size == 0)
        return S_OK;
    const std::string text = entries[offset].helpText;
    const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
    if (type == GCS_HELPTEXTA) {
        std::copy_n(text.begin(), copied, name);
        name[copied] = '\0';
    } else {
        // The help texts are ASCII, so each character is one UTF-16 unit.
        auto* wide = reinterpret_cast<char16_t*>(name);
        for (std::size_t i = 0; i < copied; ++i)
            wide[i] = static_cast<unsigned char>(text[i]);
        wide[copied] = u'\0';
    }
    return S_OK;
}

HRESULT runEntry(const HandlerEntries& entries, CMINVOKECOMMANDINFO* info,
                 const std::vector<std::string>& selection)
{
    if (!info || !isIntResource(info->lpVerb) || verbOffset(info->lpVerb) >= entries.size())
        return E_INVALIDARG;
    // The windows belong to the host's application object; without one there is
    // nothing to show them with.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("VelkMenu: the host has no QApplication; the command cannot show its windows\n",
                   stderr);
        return E_UNEXPECTED;
    }
    // One command at a time: a second command would run inside the first one's
    // event loop, and the stop-signal handlers and the file being viewed belong to
    // the process. Its progress window comes to the front instead.
    if (ShellCommand::raiseRunning(static_cast<QWidget*>(info->hwnd)))
        return S_FALSE;
    // The command's windows keep the module loaded until they are gone, however the
    // command ends.
    const ModuleLock keepLoaded;
    ShellCommand command(selection, static_cast<QWidget*>(info->hwnd));
    return (command.*entries[verbOffset(info->lpVerb)].command)() ? S_OK : S_FALSE;
}

} // namespace velk::shellext
