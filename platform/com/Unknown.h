#pragma once

#include "Guid.h"
#include "HResult.h"

// The base interfaces. Each is an abstract class whose table starts with
// QueryInterface, AddRef and Release, in that order, and has no virtual destructor,
// so that a module and a host compiled apart agree on every slot. Objects free
// themselves in Release; the protected destructors keep anyone from deleting them
// through an interface pointer.
namespace velk::com {

class ITypeInfo;
struct DISPPARAMS; // IDispatch's argument types: nothing here looks inside them
struct VARIANT;
struct EXCEPINFO;

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID reserved, OLECHAR** names, UINT count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

/// Stand-ins for CoInitialize / CoUninitialize: there is no apartment machinery to set
/// up, so they only count per thread and answer as Windows would (S_OK the first
/// time on a thread, S_FALSE after).
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

} // namespace velk::com
