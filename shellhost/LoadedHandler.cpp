/*
 * Loads a handler module in-process and drives it through its COM interfaces. Loading must succeed
 * before the rest is useful: it opens the library, creates the object through its class factory
 * and gives it the selection. After that the object adds its menu items, supplies help texts and
 * runs commands, the last two addressed by offset from its first identifier. Partial failures
 * leave cleanup to the destructor.
 */
#include "LoadedHandler.h"

#include "SelectionDataObject.h"

#include "platform/com/Guid.h"

#include <cstdio>
#include <dlfcn.h>

namespace velk::shellhost {

using namespace velk::com;

namespace {

std::string hex(HRESULT hr)
{
    // The text takes ten characters and a terminating zero, as in "0x80004005".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

} // namespace

LoadedHandler::~LoadedHandler()
{
    // The interface goes first: its code lives in the module, and an object still alive would keep
    // the module from reporting that it can unload.
    if (m_menu)
        m_menu->Release();
    if (!m_module)
        return;
    using CanUnload = HRESULT (*)();
    auto canUnload = reinterpret_cast<CanUnload>(dlsym(m_module, "DllCanUnloadNow"));
    // A module that still has live objects stays loaded, as COM leaves it.
    if (canUnload && canUnload() == S_OK)
        dlclose(m_module);
}

bool LoadedHandler::load(const std::string& clsid, const std::string& modulePath,
                         const std::vector<std::string>& paths, std::string& error)
{
    GUID classId;
    if (!parseGuid(clsid, &classId)) {
        error = "not a class identifier: " + clsid;
        return false;
    }
    // Without a slash dlopen would search the library path, and a relative path would depend on
    // the working directory.
    if (modulePath.empty() || modulePath.front() != '/') {
        error = "the module of " + clsid + " is not registered with a full path";
        return false;
    }
    // Immediate binding makes unresolved symbols fail here instead of in a later call, and local
    // scope keeps the module's symbols from serving other libraries.
    m_module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        error = "cannot load " + modulePath + ": " + dlerror();
        return false;
    }
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(m_module, "DllGetClassObject"));
    if (!getClassObject) {
        error = modulePath + " has no export DllGetClassObject";
        return false;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) {
        error = modulePath + " gives no class object for " + clsid + " (" + hex(hr) + ")";
        return false;
    }
    IShellExtInit* init = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init));
    factory->Release();
    if (FAILED(hr) || !init) {
        error = "cannot create " + clsid + " (" + hex(hr) + ")";
        return false;
    }
    // This takes a second reference on the same object, so the menu interface survives the release
    // of the initialisation interface below.
    hr = init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&m_menu));
    if (SUCCEEDED(hr)) {
        auto* data = new SelectionDataObject(paths);
        hr = init->Initialize(nullptr, data, nullptr);
        // Drops the creator's reference; a handler that keeps the selection holds its own.
        data->Release();
    }
    init->Release();
    // Covers both a missing menu interface and a rejected selection.
    if (FAILED(hr)) {
        error = clsid + " refused the selection (" + hex(hr) + ")";
        return false;
    }
    return true;
}

unsigned LoadedHandler::addEntries(HMENU menu, unsigned index, unsigned firstId)
{
    if (!m_menu)
        return 0;
    const HRESULT hr = m_menu->QueryContextMenu(menu, index, firstId, 0x7FFF, CMF_NORMAL);
    // A successful result carries the number of identifiers used in its low 16 bits, so 0x00000003
    // means three. Failure counts as none.
    return SUCCEEDED(hr) ? static_cast<unsigned>(hr & 0xFFFF) : 0;
}

std::string LoadedHandler::helpText(unsigned offset)
{
    char text[260] = {};
    if (!m_menu || FAILED(m_menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, text, sizeof text)))
        return {};
    return text;
}

HRESULT LoadedHandler::invoke(unsigned offset, void* owner)
{
    if (!m_menu)
        return E_UNEXPECTED;
    CMINVOKECOMMANDINFO info;
    info.hwnd = owner;
    // The offset travels in place of a verb string, as a number in the low word of the pointer.
    info.lpVerb = makeIntResource(static_cast<WORD>(offset));
    info.nShow = 1;
    return m_menu->InvokeCommand(&info);
}

} // namespace velk::shellhost
