#include "ModuleRegistration.h"

#include "platform/com/HResult.h"

#include <cstdio>
#include <dlfcn.h>

namespace velk::shellhost {

using velk::com::HRESULT;

int runModuleRegistration(const std::string& modulePath, bool doRegister)
{
    const char* exportName = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
    // dlopen searches the library path for a bare name; a module given on the
    // command line is a file, so it is named as one.
    const std::string path = modulePath.find('/') == std::string::npos ? "./" + modulePath
                                                                       : modulePath;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "velk-shell: cannot load %s: %s\n", modulePath.c_str(), dlerror());
        return 1;
    }
    using Entry = HRESULT (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, exportName));
    if (!entry) {
        std::fprintf(stderr, "velk-shell: %s has no export %s\n", modulePath.c_str(), exportName);
        dlclose(module);
        return 1;
    }
    const HRESULT hr = entry();
    const bool ok = velk::com::SUCCEEDED(hr);
    std::fprintf(ok ? stdout : stderr, "%s in %s %s: 0x%08X\n", exportName, modulePath.c_str(),
                 ok ? "succeeded" : "failed", static_cast<unsigned>(hr));
    dlclose(module);
    return ok ? 0 : 1;
}

} // namespace velk::shellhost
