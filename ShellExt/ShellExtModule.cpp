// Module load and unload, standing in for DllMain's process attach and detach.
#include "ShellExtModule.h"

#include "ClassFactory.h"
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
std::atomic<std::int32_t> g_serverLockCount{0};
HMODULE g_instance = nullptr;
// A pointer, set by the load constructor: constant-initialized, so no static
// initializer of this file can run after the constructor and reset it.
const std::string* g_modulePath = nullptr;
bool g_comInitialized = false;

__attribute__((constructor)) void attachModule()
{
    g_instance = reinterpret_cast<HMODULE>(&attachModule);
    g_modulePath = new std::string(GetModuleFileName(g_instance));
    // There are no thread attach/detach notifications to switch off here.
    const HRESULT hr = CoInitialize(nullptr);
    g_comInitialized = hr == S_OK || hr == S_FALSE;
}

__attribute__((destructor)) void detachModule()
{
    for (ObjectMapEntry& entry : g_objectMap)
        if (IClassFactory* factory = entry.classObject.exchange(nullptr))
            static_cast<ClassFactory*>(factory)->destroy();
    if (g_comInitialized)
        CoUninitialize();
    delete g_modulePath;
    g_modulePath = nullptr;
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

void lockServer()
{
    g_serverLockCount.fetch_add(1);
    lockModule();
}

bool unlockServer()
{
    std::int32_t held = g_serverLockCount.load();
    do {
        if (held <= 0)
            return false;
    } while (!g_serverLockCount.compare_exchange_weak(held, held - 1));
    unlockModule();
    return true;
}

HMODULE moduleInstance()
{
    return g_instance;
}

const std::string& modulePath()
{
    static const std::string unknown;
    return g_modulePath ? *g_modulePath : unknown;
}

} // namespace velk::shellext
