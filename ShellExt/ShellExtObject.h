#pragma once

#include "ComBoundary.h"
#include "ModuleLock.h"
#include "ShellExtModule.h"

#include "platform/com/ShellExtInterfaces.h"
#include "platform/com/TypeLib.h"

#include <new>

namespace velk::shellext {

/// What the two handler classes share: IUnknown over IShellExtInit, IContextMenu and
/// the class's own interface `Own` (identified by Derived::kOwnIid), aggregation, the
/// module lock each object holds while it lives, and the IDispatch-shaped slots of
/// the own interface. Derived supplies the IShellExtInit and IContextMenu operations.
///
/// Handler objects live in one apartment (ThreadingModel "Apartment"), so their
/// reference count is a plain counter. Every method that answers an HRESULT runs
/// through guardBoundary; Derived's own methods do the same.
template <typename Derived, typename Own>
class ShellExtObject : public IShellExtInit, public IContextMenu, public Own {
public:
    /// The object map's creation function: a new object queried for `iid` (the
    /// class object has already checked the out pointer and the aggregation rule).
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object)
    {
        auto* created = new (std::nothrow) Derived(outer);
        if (!created)
            return E_OUTOFMEMORY;
        const HRESULT hr = outer ? created->m_inner.QueryInterface(iid, object)
                                 : created->queryOwnInterface(iid, object);
        if (FAILED(hr))
            created->destroy();
        return hr;
    }

    // IUnknown: an aggregated object hands every call to its outer object.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // A null reference must not be handed on: each call would bind it anew.
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (isNullReference(&iid))
            return E_POINTER;
        return guardBoundary([&] {
            return m_outer ? m_outer->QueryInterface(iid, object) : queryOwnInterface(iid, object);
        });
    }
    ULONG AddRef() noexcept override { return m_outer ? m_outer->AddRef() : ++m_refs; }
    ULONG Release() noexcept override { return m_outer ? m_outer->Release() : releaseOwn(); }

    // IDispatch-shaped slots of the own interface, answered from the registered type
    // library. The interface has no members, so names and calls find nothing.
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        return guardBoundary([&] {
            ITypeLib* library = nullptr;
            HRESULT hr = LoadRegTypeLib(LIBID_VELK_CMenu, kTypeLibMajor, kTypeLibMinor, locale,
                                        &library);
            if (SUCCEEDED(hr)) {
                hr = library->GetTypeInfoOfGuid(Derived::kOwnIid, info);
                library->Release();
            }
            return hr;
        });
    }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT count, LCID, DISPID* ids) override
    {
        if (!ids)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = -1; // DISPID_UNKNOWN
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    explicit ShellExtObject(IUnknown* outer) : m_outer(outer), m_inner(this) {}
    ~ShellExtObject() = default;

private:
    // The object's own (non-delegating) IUnknown, which an aggregating outer object
    // holds: it alone counts the inner object's references.
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(ShellExtObject* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            if (isNullReference(&iid))
                return E_POINTER;
            return guardBoundary([&] {
                if (iid == IID_IUnknown) {
                    *object = static_cast<IUnknown*>(this);
                    ++m_owner->m_refs;
                    return S_OK;
                }
                return m_owner->queryOwnInterface(iid, object);
            });
        }
        ULONG AddRef() noexcept override { return ++m_owner->m_refs; }
        ULONG Release() noexcept override { return m_owner->releaseOwn(); }

    private:
        ShellExtObject* m_owner;
    };

    // The interface table, in its order; IUnknown is the first entry's pointer.
    HRESULT queryOwnInterface(REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (isNullReference(&iid))
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IShellExtInit)
            *object = static_cast<IShellExtInit*>(this);
        else if (iid == IID_IContextMenu)
            *object = static_cast<IContextMenu*>(this);
        else if (iid == Derived::kOwnIid)
            *object = static_cast<Own*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG releaseOwn()
    {
        const ULONG left = --m_refs;
        if (left == 0)
            destroy();
        return left;
    }

    // Frees the object, which gives back its module lock.
    void destroy() noexcept { delete static_cast<Derived*>(this); }

    // The module stays loaded while the object lives.
    ModuleLock m_moduleLock;
    IUnknown* m_outer;
    InnerUnknown m_inner;
    ULONG m_refs = 0;
};

} // namespace velk::shellext
