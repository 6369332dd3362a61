// The stored settings value of any bytes and length: loading it never reads outside
// the record and never trusts its text fields to be terminated.
#include "FuzzHome.h"

#include "config/Config.h"
#include "platform/registry/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velk;
    fuzz::fuzzHome();
    reg::HKEY key = nullptr;
    if (reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, configrecord::kRegistryKey, &key)
        != reg::ERROR_SUCCESS)
        return 0;
    reg::RegSetValueEx(key, configrecord::kValueName, reg::REG_BINARY, data,
                       static_cast<reg::DWORD>(size));
    reg::RegCloseKey(key);

    SettingsState state;
    LoadConfig(state);
    return 0;
}
