#pragma once

#include <cstdint>

// The scalar types and result codes of the COM calls the shell extension makes and
// answers, with the values Windows gives them, so that a result printed by velk-shell
// reads the same as on Windows.
namespace velk::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using UINT = unsigned int;
using UINT_PTR = std::uintptr_t;
using LONG = std::int32_t;
using BOOL = int;
using LCID = DWORD;
using DISPID = LONG;
using OLECHAR = char16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr HRESULT hresult(std::uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
inline constexpr HRESULT E_POINTER = hresult(0x80004003);
inline constexpr HRESULT E_FAIL = hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
inline constexpr HRESULT DV_E_FORMATETC = hresult(0x80040064);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
inline constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
inline constexpr HRESULT TYPE_E_INVDATAREAD = hresult(0x80028018);
inline constexpr HRESULT TYPE_E_UNSUPFORMAT = hresult(0x80028019);
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = hresult(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hresult(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802B);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hresult(0x80029C4A);

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}

constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

/// A success code carrying `code` in its low word (MAKE_HRESULT(SEVERITY_SUCCESS, 0, code)),
/// as QueryContextMenu returns the number of identifiers it used.
constexpr HRESULT makeSuccessCode(WORD code)
{
    return static_cast<HRESULT>(code);
}

} // namespace velk::com
