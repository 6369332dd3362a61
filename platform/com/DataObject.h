#pragma once

#include "Unknown.h"

#include <string>
#include <vector>

// The part of OLE data transfer a context-menu handler meets: a data object asked for
// the selection in clipboard format CF_HDROP, delivered in global memory as a
// DROPFILES block, and DragQueryFileA to read the paths out of it.
namespace velk::com {

using CLIPFORMAT = WORD;
using HGLOBAL = void*; ///< fixed memory: the handle is the block's address
using HDROP = HGLOBAL;

inline constexpr CLIPFORMAT CF_HDROP = 15;
inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
/// DragQueryFileA's index that asks for the number of files.
inline constexpr UINT kQueryFileCount = 0xFFFFFFFF;

struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = 0;
    LONG lindex = -1;
    DWORD tymed = 0;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    HGLOBAL hGlobal = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};

/// DROPFILES: the header of a CF_HDROP block; the file names follow at `pFiles`, each
/// with its terminating zero, the list closed by one more zero.
struct DROPFILES {
    DWORD pFiles;
    LONG ptX;
    LONG ptY;
    BOOL fNC;
    BOOL fWide;
};

class IEnumFORMATETC;
class IAdviseSink;
class IEnumSTATDATA;

class IDataObject : public IUnknown {
public:
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                            DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** advises) = 0;

protected:
    ~IDataObject() = default;
};

HGLOBAL GlobalAlloc(std::size_t size);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);

/// A CF_HDROP block (single-byte names) holding `paths`; free it with GlobalFree or
/// through ReleaseStgMedium.
HGLOBAL makeDropFiles(const std::vector<std::string>& paths);

/// With `index` kQueryFileCount: the number of files. With a null buffer: the length
/// of file `index` without its zero. Otherwise copies at most `size` - 1 characters and
/// a zero and returns the number copied; 0 when `index` is out of range.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);

/// Frees a medium as its `pUnkForRelease` or its type says.
void ReleaseStgMedium(STGMEDIUM* medium);

} // namespace velk::com
