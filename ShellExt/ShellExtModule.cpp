// Module load and unload, standing in for DllMain's process attach and detach.
#include "ShellExtModule.h"

#include "VELKCryptShellExtImpl.h"
#include "VELKDecryptShellExtImpl.h"

#include "platform/com/ModuleFile.h"

namespace velk::shellext {
namespace {

ObjectMapEntry g_objectMap[] = {
    {&CLSID_VELKCryptShellExt, &TVELKCryptShellExtImpl::UpdateRegistry,
     &TVELKCryptShellExtImpl::CreateInstance, nullptr},
    {&CLSID_VELKDecryptShellExt, &TVELKDecryptShellExtImpl::UpdateRegistry,
     &TVELKDecryptShellExtImpl::CreateInstance, nullptr},
};

std::mutex g_objectMapLock;
std::atomic<std::int32_t> g_moduleLockCount{0};
HMODULE g_instance = nullptr;
bool g_comInitialized = false;

__attribute__((constructor)) void attachModule()
{
    g_instance = reinterpret_cast<HMODULE>(&attachModule);
    // There are no thread attach/detach notifications to switch off here.
    const HRESULT hr = CoInitialize(nullptr);
    g_comInitialized = hr == S_OK || hr == S_FALSE;
}

__attribute__((destructor)) void detachModule()
{
    for (ObjectMapEntry& entry : g_objectMap)
        if (IClassFactory* factory = entry.classObject.exchange(nullptr))
            factory->Release();
    if (g_comInitialized)
        CoUninitialize();
}

} // namespace

std::span<ObjectMapEntry> objectMap()
{
    return g_objectMap;
}

std::mutex& objectMapLock()
{
    return g_objectMapLock;
}

void lockModule()
{
    g_moduleLockCount.fetch_add(1);
}

void unlockModule()
{
    g_moduleLockCount.fetch_sub(1);
}

std::int32_t moduleLockCount()
{
    return g_moduleLockCount.load();
}

HMODULE moduleInstance()
{
    return g_instance;
}

} // namespace velk::shellext
