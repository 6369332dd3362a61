// The module's four exports, the only symbols VelkMenu.so makes visible.
#include "ClassFactory.h"
#include "ClassRegistration.h"
#include "ComBoundary.h"
#include "ShellExtModule.h"

using namespace velk::shellext;

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                  void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (isNullReference(&clsid) || isNullReference(&iid))
        return E_POINTER;
    return guardBoundary([&]() -> HRESULT {
        for (ObjectMapEntry& entry : objectMap()) {
            if (*entry.clsid != clsid)
                continue;
            // Once the class object exists, this load finds it without taking the mutex. The
            // second load, under the lock, catches one stored by another thread while this one
            // waited, so an entry never gets two.
            IClassFactory* factory = entry.classObject.load();
            if (!factory) {
                std::lock_guard lock(objectMapLock());
                factory = entry.classObject.load();
                if (!factory) {
                    factory = new (std::nothrow) ClassFactory(entry.createInstance);
                    if (!factory)
                        return E_OUTOFMEMORY;
                    entry.classObject.store(factory);
                }
            }
            // A new factory starts at zero references; this query counts the host's first one. An
            // unsupported iid fails here, yet the factory stays cached for the next request.
            return factory->QueryInterface(iid, object);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // Cached class objects are not counted; live handler objects, running commands and server
    // locks are.
    return guardBoundary([] { return moduleLockCount() == 0 ? S_OK : S_FALSE; });
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // The first class that fails ends the registration with its error, before the type library
    // step; entries already written for an earlier class stay.
    return guardBoundary([] {
        for (ObjectMapEntry& entry : objectMap())
            if (const HRESULT hr = entry.updateRegistry(true); FAILED(hr))
                return hr;
        return registerModuleTypeLib();
    });
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    // Results are ignored, so one class's failure does not keep the next from being removed.
    return guardBoundary([] {
        for (ObjectMapEntry& entry : objectMap())
            entry.updateRegistry(false);
        return S_OK;
    });
}

} // extern "C"
