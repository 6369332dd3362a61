/*
 * Answers the host's calls on one class object: it hands out the object's interfaces, passes
 * creation requests to the stored creation function and turns server locks into module-wide
 * counts. Out pointers are checked and cleared before any work starts, so a failing call made here
 * leaves null behind.
 */
#include "ClassFactory.h"

#include "ComBoundary.h"

namespace velk::shellext {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (isNullReference(&iid))
        return E_POINTER;
    return guardBoundary([&] {
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    });
}

ULONG ClassFactory::AddRef() noexcept
{
    return ++m_refs;
}

ULONG ClassFactory::Release() noexcept
{
    ULONG held = m_refs.load();
    // A failed exchange reloads held, so the zero test runs again on the current count. With the
    // count at 1, two simultaneous releases both return 0 and the count stays at 0 instead of
    // wrapping.
    while (held > 0 && !m_refs.compare_exchange_weak(held, held - 1)) {
    }
    return held > 0 ? held - 1 : 0;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (isNullReference(&iid))
        return E_POINTER;
    // An aggregating outer object may only ask for the inner object's own IUnknown.
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    return guardBoundary([&] { return m_create(outer, iid, object); });
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    return guardBoundary([lock] {
        if (lock) {
            lockServer();
            return S_OK;
        }
        return unlockServer() ? S_OK : E_UNEXPECTED;
    });
}

} // namespace velk::shellext
