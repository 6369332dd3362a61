#pragma once

#include "TypeLibData.h"
#include "Unknown.h"

#include <string>

// Type libraries: loading one from a .tlb file or from the "TYPELIB" 1 resource of a
// module, reading what registration needs, and recording it in the registry.
// ITypeLib and ITypeInfo carry only the operations this system calls (not the full
// Windows tables); nothing outside VELK calls them.
namespace velk::com {

using HREFTYPE = DWORD;
using MEMBERID = LONG;
inline constexpr MEMBERID MEMBERID_NIL = -1;

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    WORD cImplTypes;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

class ITypeLib;

class ITypeInfo : public IUnknown {
public:
    virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
    /// The HREFTYPE of an implemented (coclass) or inherited (interface) type.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, int* flags) = 0;
    /// MEMBERID_NIL describes the type itself. Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID member, std::string* name, std::string* docString,
                                     DWORD* helpContext, std::string* helpFile) = 0;
    /// Only types of the same library can be reached; imported ones are not loaded.
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
public:
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    /// TYPE_E_ELEMENTNOTFOUND when the library describes no such type.
    virtual HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** info) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
    /// Index -1 describes the library itself. Any out pointer may be null.
    virtual HRESULT GetDocumentation(int index, std::string* name, std::string* docString,
                                     DWORD* helpContext, std::string* helpFile) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;

protected:
    ~ITypeLib() = default;
};

/// Loads a type library from a .tlb file, or from the "TYPELIB" 1 resource of a
/// module (an ELF shared object carrying it in its resource section). A missing file
/// or one without a library gives TYPE_E_CANTLOADLIBRARY, a damaged library
/// TYPE_E_INVDATAREAD; neither ever reads past the bytes of the file. A path naming
/// anything but a regular file (a FIFO, a device, a folder) is refused as damaged,
/// without waiting on it.

HRESULT LoadTypeLib(const std::string& path, ITypeLib** library);

/// Loads the library registered for `libid` and version, through the path that
/// RegisterTypeLib recorded.
HRESULT LoadRegTypeLib(const GUID& libid, WORD major, WORD minor, LCID lcid,
                       ITypeLib** library);

/// Records the library under HKEY_CLASSES_ROOT\TypeLib\{LIBID}\<major.minor> (its
/// description, "<lcid>\win32" = `path`, FLAGS, and HELPDIR when `helpDir` is given)
/// and each [oleautomation] or dispatch interface under Interface\{IID} (name,
/// ProxyStubClsid, ProxyStubClsid32, TypeLib with Version). S_OK, or
/// TYPE_E_REGISTRYACCESS when a write failed.
HRESULT RegisterTypeLib(ITypeLib* library, const std::string& path, const std::string* helpDir);

} // namespace velk::com
