/*
 * Serves a handler's requests for the selection. GetData puts each request through QueryGetData,
 * then builds the block from the stored paths and hands it over. The object counts its own
 * references, starting at one for whoever made it with new, and deletes itself when Release brings
 * the count to zero.
 */
#include "SelectionDataObject.h"

namespace velk::shellhost {

using namespace velk::com;

SelectionDataObject::SelectionDataObject(std::vector<std::string> paths)
    : m_paths(std::move(paths))
{
}

HRESULT SelectionDataObject::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDataObject)
        return E_NOINTERFACE;
    *object = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

ULONG SelectionDataObject::AddRef()
{
    return ++m_refs;
}

ULONG SelectionDataObject::Release()
{
    // The count is kept in a local because the members are gone once the object has deleted
    // itself.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT SelectionDataObject::QueryGetData(FORMATETC* format)
{
    if (!format)
        return E_INVALIDARG;
    // tymed is a set of bits, so a caller that accepts other media as well still matches; the
    // format and the aspect must be equal.
    const bool offered = format->cfFormat == CF_HDROP && format->dwAspect == DVASPECT_CONTENT
                         && (format->tymed & TYMED_HGLOBAL);
    return offered ? S_OK : DV_E_FORMATETC;
}

HRESULT SelectionDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!medium)
        return E_INVALIDARG;
    if (const HRESULT hr = QueryGetData(format); hr != S_OK)
        return hr;
    // The medium is written only once the block exists. Its null last member leaves the block to
    // the receiver to free.
    HGLOBAL block = makeDropFiles(m_paths);
    if (!block)
        return E_OUTOFMEMORY;
    *medium = STGMEDIUM{TYMED_HGLOBAL, block, nullptr};
    return S_OK;
}

HRESULT SelectionDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
HRESULT SelectionDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }
HRESULT SelectionDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
HRESULT SelectionDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC**) { return E_NOTIMPL; }
HRESULT SelectionDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
HRESULT SelectionDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT SelectionDataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

} // namespace velk::shellhost
