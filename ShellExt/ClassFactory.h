#pragma once

#include "ShellExtModule.h"

namespace velk::shellext {

/// The class object of one handler class: IUnknown and IClassFactory. Its own
/// reference count leaves ModuleLockCount alone, so a cached class object does not
/// keep the module loaded; it is shared by all threads, hence counted atomically.
/// The object map holds it until the module unloads (destroy()); the count holds
/// the host's references only, so a host that releases once too often cannot free
/// the object under the map: a Release past zero changes nothing.
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(CreateFunction create) : m_create(create) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() noexcept override;
    ULONG Release() noexcept override;

    /// E_POINTER without an out pointer; CLASS_E_NOAGGREGATION for an outer object
    /// with any IID but IUnknown; otherwise the handler's creation result.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    /// The object map's release at unload: frees the object.
    void destroy() noexcept { delete this; }

private:
    ~ClassFactory() = default;

    CreateFunction m_create;
    std::atomic<ULONG> m_refs{0};
};

} // namespace velk::shellext
