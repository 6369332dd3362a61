#pragma once

#include "DataObject.h"
#include "Menu.h"
#include "Unknown.h"
#include "platform/registry/Registry.h"

// The two interfaces through which the file manager stand-in (velk-shell) drives a
// context-menu handler, with the values of their flags.
namespace velk::com {

using HKEY = velk::reg::HKEY;
using HWND = void*; ///< the invoking window; the host passes its own QWidget*, or null
using HANDLE = void*;
struct ITEMIDLIST;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

/// QueryContextMenu flags.
inline constexpr UINT CMF_NORMAL = 0x0000;
inline constexpr UINT CMF_DEFAULTONLY = 0x0001;
inline constexpr UINT CMF_VERBSONLY = 0x0002;
inline constexpr UINT CMF_EXPLORE = 0x0004;

/// GetCommandString request types.
inline constexpr UINT GCS_VERBA = 0x0000;
inline constexpr UINT GCS_HELPTEXTA = 0x0001;
inline constexpr UINT GCS_VALIDATEA = 0x0002;
inline constexpr UINT GCS_VERBW = 0x0004;
inline constexpr UINT GCS_HELPTEXTW = 0x0005;
inline constexpr UINT GCS_VALIDATEW = 0x0006;

/// The command to run: `lpVerb` is either a verb text or, when isIntResource() says
/// so, the command offset in its low word.
struct CMINVOKECOMMANDINFO {
    DWORD cbSize = sizeof(CMINVOKECOMMANDINFO);
    DWORD fMask = 0;
    HWND hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = 0;
    DWORD dwHotKey = 0;
    HANDLE hIcon = nullptr;
};

/// IS_INTRESOURCE: a pointer-sized value whose upper bits are all zero carries a number.
inline bool isIntResource(const char* verb)
{
    return (reinterpret_cast<UINT_PTR>(verb) >> 16) == 0;
}

/// MAKEINTRESOURCEA: a command offset dressed as a verb pointer.
inline const char* makeIntResource(WORD offset)
{
    return reinterpret_cast<const char*>(static_cast<UINT_PTR>(offset));
}

/// LOWORD of an integer verb.
inline WORD verbOffset(const char* verb)
{
    return static_cast<WORD>(reinterpret_cast<UINT_PTR>(verb) & 0xFFFF);
}

class IShellExtInit : public IUnknown {
public:
    virtual HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) = 0;

protected:
    ~IShellExtInit() = default;
};

class IContextMenu : public IUnknown {
public:
    virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId,
                                     UINT flags) = 0;
    virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
    virtual HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* name,
                                     UINT size) = 0;

protected:
    ~IContextMenu() = default;
};

} // namespace velk::com
