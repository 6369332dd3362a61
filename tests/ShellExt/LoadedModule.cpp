/*
 * Loads the extension module with dlopen, binds its exports by name to function pointers and
 * closes the handle on destruction. If loading fails, the pointers stay null, so callers check
 * loaded() first. Objects obtained from the module must be released before the LoadedModule goes,
 * since dlclose may unmap their code.
 */
#include "LoadedModule.h"

#include <dlfcn.h>
#include <filesystem>

namespace velk::test {

LoadedModule::LoadedModule(const std::string& path)
{
    // RTLD_LOCAL keeps the symbols of several loaded copies apart.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return;
    DllGetClassObject = reinterpret_cast<decltype(DllGetClassObject)>(
        dlsym(m_handle, "DllGetClassObject"));
    DllCanUnloadNow = reinterpret_cast<decltype(DllCanUnloadNow)>(
        dlsym(m_handle, "DllCanUnloadNow"));
    DllRegisterServer = reinterpret_cast<decltype(DllRegisterServer)>(
        dlsym(m_handle, "DllRegisterServer"));
    DllUnregisterServer = reinterpret_cast<decltype(DllUnregisterServer)>(
        dlsym(m_handle, "DllUnregisterServer"));
}

LoadedModule::~LoadedModule()
{
    if (m_handle)
        dlclose(m_handle);
}

std::string copyModuleTo(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const std::string copy = (std::filesystem::path(folder) / "VelkMenu.so").string();
    std::filesystem::copy_file(VELK_MENU_MODULE, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
}

} // namespace velk::test
