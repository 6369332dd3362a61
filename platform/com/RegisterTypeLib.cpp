// RegisterTypeLib and LoadRegTypeLib over the registry stand-in, writing the keys
// Windows writes for the call.
#include "TypeLib.h"

#include "platform/registry/Registry.h"

#include <cstdio>

namespace velk::com {
namespace {

namespace reg = velk::reg;

// Both numbers are hexadecimal without padding, so version 1.16 becomes "1.10". RegisterTypeLib
// and LoadRegTypeLib both build their key from this text and would miss each other if it differed.
std::string hexVersion(WORD major, WORD minor)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x.%x", major, minor);
    return text;
}

const char* sysKindKey(SYSKIND kind)
{
    switch (kind) {
    case SYS_WIN16: return "win16";
    case SYS_MAC: return "mac";
    case SYS_WIN64: return "win64";
    default: return "win32";
    }
}

// Also hexadecimal: locale 1033 gives "409" and the neutral locale gives "0".
std::string lcidKey(LCID lcid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", lcid);
    return text;
}

// Creates HKEY_CLASSES_ROOT\`path` and sets one REG_SZ value (with its zero).
bool writeString(const std::string& path, const std::string& name, const std::string& text)
{
    reg::HKEY key = nullptr;
    if (reg::RegCreateKeyEx(reg::HKEY_CLASSES_ROOT, path, &key) != reg::ERROR_SUCCESS)
        return false;
    const bool ok = reg::RegSetValueEx(key, name, reg::REG_SZ, text.c_str(),
                                       static_cast<reg::DWORD>(text.size() + 1))
                    == reg::ERROR_SUCCESS;
    // The key is closed whether or not the value could be set.
    reg::RegCloseKey(key);
    return ok;
}

// The separator stays in the result: "C:\help\a.hlp" gives "C:\help\". A bare file name gives an
// empty string.
std::string folderOf(const std::string& path)
{
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace

HRESULT RegisterTypeLib(ITypeLib* library, const std::string& path, const std::string* helpDir)
{
    if (!library)
        return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    if (HRESULT hr = library->GetLibAttr(&attr); FAILED(hr))
        return hr;
    // Working on a copy lets the attributes be released at once, so no later step has to do it.
    const TLIBATTR lib = *attr;
    library->ReleaseTLibAttr(attr);

    const std::string libid = StringFromCLSID(lib.guid);
    const std::string version = hexVersion(lib.wMajorVerNum, lib.wMinorVerNum);
    const std::string libKey = "TypeLib\\" + libid + "\\" + version;
    std::string name, doc, helpFile;
    library->GetDocumentation(-1, &name, &doc, nullptr, &helpFile);

    // Results are gathered with &= so that one failed write does not stop the ones after it. Keys
    // already written stay in place when the call reports failure.
    bool ok = writeString(libKey, "", doc.empty() ? name : doc);
    ok &= writeString(libKey + "\\" + lcidKey(lib.lcid) + "\\" + sysKindKey(lib.syskind), "",
                      path);
    ok &= writeString(libKey + "\\FLAGS", "", std::to_string(lib.wLibFlags));
    // A given helpDir is written even when it is empty. Without one, the folder comes from the
    // library's help file, and a library that names none gets no HELPDIR.
    const std::string help = helpDir ? *helpDir : folderOf(helpFile);
    if (helpDir || !helpFile.empty())
        ok &= writeString(libKey + "\\HELPDIR", "", help);

    const std::string proxyStub = StringFromCLSID(CLSID_PSOAInterface);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        // A type that cannot be fetched is passed over and does not change the result.
        if (FAILED(library->GetTypeInfo(i, &info)))
            continue;
        TYPEATTR* type = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&type))) {
            // A dispatch interface qualifies by its kind alone, a plain interface only with the
            // automation flag.
            const bool automation = (type->typekind == TKIND_INTERFACE
                                     && (type->wTypeFlags & TYPEFLAG_FOLEAUTOMATION))
                                    || type->typekind == TKIND_DISPATCH;
            if (automation) {
                std::string typeName;
                info->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr);
                const std::string key = "Interface\\" + StringFromCLSID(type->guid);
                ok &= writeString(key, "", typeName);
                ok &= writeString(key + "\\ProxyStubClsid", "", proxyStub);
                ok &= writeString(key + "\\ProxyStubClsid32", "", proxyStub);
                ok &= writeString(key + "\\TypeLib", "", libid);
                ok &= writeString(key + "\\TypeLib", "Version", version);
            }
            // The attributes go back through the object that gave them, so this has to come before
            // its Release.
            info->ReleaseTypeAttr(type);
        }
        info->Release();
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT LoadRegTypeLib(const GUID& libid, WORD major, WORD minor, LCID lcid, ITypeLib** library)
{
    if (!library)
        return E_INVALIDARG;
    *library = nullptr;
    const std::string base =
        "TypeLib\\" + StringFromCLSID(libid) + "\\" + hexVersion(major, minor) + "\\";
    // The exact locale first, then the neutral one.
    for (LCID locale : {lcid, LCID{0}}) {
        reg::HKEY key = nullptr;
        if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT, base + lcidKey(locale) + "\\win32", &key)
            != reg::ERROR_SUCCESS)
            continue;
        char path[4096] = {};
        // One byte is held back from a zeroed buffer, so the path ends in a zero even if the
        // stored value has none.
        reg::DWORD size = sizeof path - 1;
        const reg::LONG rc = reg::RegQueryValueEx(key, "", nullptr, path, &size);
        reg::RegCloseKey(key);
        // The first path that can be read settles the call: if loading it fails, that error is
        // returned and the neutral locale is not tried. For locale 0x409 the keys are "409\win32",
        // then "0\win32".
        if (rc == reg::ERROR_SUCCESS)
            return LoadTypeLib(path, library);
    }
    return TYPE_E_LIBNOTREGISTERED;
}

} // namespace velk::com
