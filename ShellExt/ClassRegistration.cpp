#include "ClassRegistration.h"

#include "ShellExtModule.h"

#include "platform/com/ModuleFile.h"
#include "platform/com/TypeLib.h"
#include "platform/registry/Registry.h"

#include <cstdio>

namespace velk::shellext {
namespace {

namespace reg = velk::reg;

// What COM records about the module: its path, with the short form in place of one
// holding white space (which a command line would split).
std::string registeredModulePath()
{
    const std::string path = modulePath();
    return path.find_first_of(" \t\n\v\f\r") == std::string::npos ? path : GetShortPathName(path);
}

// Key `path` created or opened under HKEY_CLASSES_ROOT and its default value (or
// `name`) set to `text`; failures are not reported.
void writeClassesRoot(const std::string& path, const std::string& name, const std::string& text)
{
    reg::HKEY key = nullptr;
    if (reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, path, &key) != reg::ERROR_SUCCESS)
        return;
    reg::RegSetValueEx(key, name, reg::REG_SZ, text.c_str(),
                       static_cast<reg::DWORD>(text.size() + 1));
    reg::RegCloseKey(key);
}

// Depth first: every sub-key tree, found by enumeration one at a time, then the key.
// A sub-key that will not go ends the loop (it would be found again forever).
void deleteKeyTree(reg::HKEY parent, const std::string& name)
{
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(parent, name, &key) != reg::ERROR_SUCCESS)
        return;
    std::string child;
    std::string previous;
    while (reg::RegEnumKey(key, 0, &child) == reg::ERROR_SUCCESS && child != previous) {
        deleteKeyTree(key, child);
        previous = child;
    }
    reg::RegCloseKey(key);
    reg::RegDeleteKey(parent, name);
}

struct ClassFacts {
    std::string description;
    std::string version;
};

// Steps shared by both directions: the library, the class in it, and its facts.
HRESULT readClassFacts(const std::string& modulePath, const CLSID& clsid, ITypeLib** library,
                       ClassFacts* facts)
{
    HRESULT hr = LoadTypeLib(modulePath, library);
    if (FAILED(hr))
        return hr;
    ITypeInfo* info = nullptr;
    hr = (*library)->GetTypeInfoOfGuid(clsid, &info);
    if (SUCCEEDED(hr)) {
        info->GetDocumentation(MEMBERID_NIL, nullptr, &facts->description, nullptr, nullptr);
        info->Release();
        TLIBATTR* attr = nullptr;
        hr = (*library)->GetLibAttr(&attr);
        if (SUCCEEDED(hr)) {
            char version[16];
            std::snprintf(version, sizeof version, "%d.%d", attr->wMajorVerNum,
                          attr->wMinorVerNum);
            facts->version = version;
            (*library)->ReleaseTLibAttr(attr);
        }
    }
    if (FAILED(hr)) {
        (*library)->Release();
        *library = nullptr;
    }
    return hr;
}

} // namespace

HRESULT updateClassRegistry(const CLSID& clsid, const char* progId, bool doRegister)
{
    const std::string modulePath = registeredModulePath();
    ITypeLib* library = nullptr;
    ClassFacts facts;
    if (const HRESULT hr = readClassFacts(modulePath, clsid, &library, &facts); FAILED(hr))
        return hr;

    const std::string clsidKey = "CLSID\\" + StringFromCLSID(clsid);
    if (!doRegister) {
        deleteKeyTree(reg::HKEY_CLASSES_ROOT, clsidKey);
        deleteKeyTree(reg::HKEY_CLASSES_ROOT, progId);
        library->Release();
        return S_OK;
    }
    writeClassesRoot(clsidKey, "", facts.description);
    writeClassesRoot(clsidKey + "\\InprocServer32", "", modulePath);
    writeClassesRoot(clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment");
    writeClassesRoot(progId, "", facts.description);
    writeClassesRoot(std::string(progId) + "\\CLSID", "", StringFromCLSID(clsid));
    writeClassesRoot(clsidKey + "\\ProgID", "", progId);
    writeClassesRoot(clsidKey + "\\Version", "", facts.version);
    writeClassesRoot(clsidKey + "\\Typelib", "", StringFromCLSID(LIBID_VELK_CMenu));
    const HRESULT hr = RegisterTypeLib(library, modulePath, nullptr);
    library->Release();
    return hr;
}

HRESULT registerModuleTypeLib()
{
    std::string path = modulePath();
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLib(path, &library);
    if (FAILED(hr)) {
        const auto dot = path.rfind('.');
        path = (dot == std::string::npos ? path : path.substr(0, dot)) + ".tlb";
        hr = LoadTypeLib(path, &library);
        if (FAILED(hr))
            return hr;
    }
    const auto cut = path.find_last_of("\\/:");
    const std::string helpDir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    hr = RegisterTypeLib(library, path, &helpDir);
    library->Release();
    return hr;
}

} // namespace velk::shellext
