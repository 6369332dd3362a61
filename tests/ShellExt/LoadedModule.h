#pragma once

#include "ShellExt/VELK_CMenu.h"

#include <string>

namespace velk::test {

using velk::com::HRESULT;

/// A shell-extension module loaded with dlopen, as velk-shell loads it, with its four
/// exports. A copy of the module at another path loads as a separate module with
/// fresh state.
class LoadedModule {
public:
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return m_handle != nullptr; }

    HRESULT (*DllGetClassObject)(const com::CLSID&, const com::IID&, void**) = nullptr;
    HRESULT (*DllCanUnloadNow)() = nullptr;
    HRESULT (*DllRegisterServer)() = nullptr;
    HRESULT (*DllUnregisterServer)() = nullptr;

private:
    void* m_handle = nullptr;
};

/// Copies the built module to `folder` (created if missing) and returns the copy's path.
std::string copyModuleTo(const std::string& folder);

} // namespace velk::test
