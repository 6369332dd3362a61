#pragma once

#include "platform/com/DataObject.h"

#include <string>
#include <vector>

namespace velk::shellhost {

/// The data object a file manager hands to IShellExtInit::Initialize: the selection
/// in clipboard format CF_HDROP, a fresh DROPFILES block for every GetData. Only
/// GetData and QueryGetData do anything; the other operations answer E_NOTIMPL.
class SelectionDataObject final : public com::IDataObject {
public:
    explicit SelectionDataObject(std::vector<std::string> paths);

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::ULONG AddRef() override;
    com::ULONG Release() override;

    com::HRESULT GetData(com::FORMATETC* format, com::STGMEDIUM* medium) override;
    com::HRESULT GetDataHere(com::FORMATETC*, com::STGMEDIUM*) override;
    com::HRESULT QueryGetData(com::FORMATETC* format) override;
    com::HRESULT GetCanonicalFormatEtc(com::FORMATETC*, com::FORMATETC*) override;
    com::HRESULT SetData(com::FORMATETC*, com::STGMEDIUM*, com::BOOL) override;
    com::HRESULT EnumFormatEtc(com::DWORD, com::IEnumFORMATETC**) override;
    com::HRESULT DAdvise(com::FORMATETC*, com::DWORD, com::IAdviseSink*, com::DWORD*) override;
    com::HRESULT DUnadvise(com::DWORD) override;
    com::HRESULT EnumDAdvise(com::IEnumSTATDATA**) override;

private:
    ~SelectionDataObject() = default;

    std::vector<std::string> m_paths;
    com::ULONG m_refs = 1;
};

} // namespace velk::shellhost
