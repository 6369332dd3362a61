#pragma once

#include "ShellExtModule.h"

namespace velk::shellext {

/// The class object of one handler class: IUnknown and IClassFactory. Its own
/// reference count leaves ModuleLockCount alone, so a cached class object does not
/// keep the module loaded; it is shared by all threads, hence counted atomically.
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(CreateFunction create) : m_create(create) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    /// E_POINTER without an out pointer; CLASS_E_NOAGGREGATION for an outer object
    /// with any IID but IUnknown; otherwise the handler's creation result.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    ~ClassFactory() = default;

    CreateFunction m_create;
    std::atomic<ULONG> m_refs{1};
};

} // namespace velk::shellext
