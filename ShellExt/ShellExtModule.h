#pragma once

#include "VELK_CMenu.h"

#include "platform/com/ModuleFile.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

// The module-wide state of VelkMenu.so: its instance handle, the object map and the
// lock count that decides whether the module may be unloaded.
namespace velk::shellext {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);
using UpdateRegistryFunction = HRESULT (*)(bool doRegister);

/// One class the module serves. The class object is created on first request and
/// kept (with one reference) until the module unloads.
struct ObjectMapEntry {
    const CLSID* clsid;
    UpdateRegistryFunction updateRegistry;
    CreateFunction createInstance;
    std::atomic<IClassFactory*> classObject;
};

/// The object map, in its fixed order: VELKCryptShellExt, VELKDecryptShellExt.
std::span<ObjectMapEntry> objectMap();

/// Serialises the creation of cached class objects.
std::mutex& objectMapLock();

/// ModuleLockCount: live handler objects plus outstanding LockServer(TRUE) calls,
/// changed only atomically.
void lockModule();
void unlockModule();
std::int32_t moduleLockCount();

/// LockServer: a lock taken by the host, counted in ModuleLockCount. Unlocking gives
/// back one such lock; false (nothing changed) when the host holds none, so that a
/// stray unlock cannot free the module under live objects.
void lockServer();
bool unlockServer();

/// The module's own instance handle, recorded at load.
HMODULE moduleInstance();

/// The module's full path, resolved once at load: a later change of the working
/// folder cannot turn a relative load path into another file.
const std::string& modulePath();

} // namespace velk::shellext
