/*
 * Asks the dynamic loader which loaded object contains an address and makes its recorded name
 * absolute and normalized, keeping that name as it is if this fails.
 */
#include "ModuleFile.h"

#include <dlfcn.h>
#include <filesystem>

namespace velk::com {

std::string GetModuleFileName(HMODULE module)
{
    Dl_info info{};
    if (!module || !dladdr(module, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code error;
    const auto absolute = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : absolute.lexically_normal().string();
}

std::string GetShortPathName(const std::string& path)
{
    return path;
}

} // namespace velk::com
