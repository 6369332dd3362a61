#pragma once

#include "Guid.h"

#include <string>
#include <vector>

// What a loaded type library holds, read once from the file: the library's attributes
// and, per type description, what registration and the handlers' IDispatch slots ask.
namespace velk::com {

enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX
};

enum SYSKIND : int { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 };

inline constexpr WORD TYPEFLAG_FAPPOBJECT = 0x0001;
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x0002;
inline constexpr WORD TYPEFLAG_FDUAL = 0x0040;
inline constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x0100;
inline constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;

struct ImplTypeData {
    int localIndex = -1; ///< index of a type of this library, -1 for an imported one
    int flags = 0;       ///< IMPLTYPEFLAGS
};

struct TypeInfoData {
    TYPEKIND kind = TKIND_MAX;
    WORD flags = 0;
    GUID guid;
    std::string name;
    std::string docString;
    DWORD helpContext = 0;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    std::vector<ImplTypeData> implTypes;
};

struct TypeLibData {
    GUID guid;
    LCID lcid = 0;
    SYSKIND sysKind = SYS_WIN32;
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    WORD flags = 0;
    std::string name;
    std::string docString;
    std::string helpFile;
    DWORD helpContext = 0;
    std::vector<TypeInfoData> types;
};

} // namespace velk::com
