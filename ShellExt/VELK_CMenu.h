#pragma once

#include "platform/com/Unknown.h"

// The identifiers of the type library VELK_CMenu (VELK_CMenu.idl) and the C++ shape
// of its two interfaces.
namespace velk::shellext {

using namespace velk::com;

inline constexpr GUID LIBID_VELK_CMenu{
    0x6F2B8D41, 0x0E97, 0x4C35, {0xB1, 0xA8, 0x93, 0xD5, 0x7C, 0x2E, 0x40, 0xF6}};
inline constexpr WORD kTypeLibMajor = 1;
inline constexpr WORD kTypeLibMinor = 0;

inline constexpr CLSID CLSID_VELKCryptShellExt{
    0x5D1E7A20, 0x8C3B, 0x4F61, {0x9E, 0x07, 0x2B, 0x4C, 0x6A, 0x9F, 0x1D, 0x35}};
inline constexpr IID IID_IVELKCryptShellExt{
    0x9E4C1B73, 0x52AF, 0x4D08, {0xA6, 0xE9, 0x0C, 0x3F, 0x8B, 0x21, 0xD7, 0xA5}};
inline constexpr const char* kCryptProgId = "VELK_CMenu.VELKCryptShellExt";

inline constexpr CLSID CLSID_VELKDecryptShellExt{
    0xC3A95E18, 0x47D2, 0x4B0E, {0x8F, 0x64, 0x71, 0xE2, 0xD0, 0x9B, 0x5A, 0x4C}};
inline constexpr IID IID_IVELKDecryptShellExt{
    0x2A7F60D9, 0xB8E1, 0x4F53, {0x9C, 0x24, 0xE5, 0xD1, 0x8A, 0x46, 0xB0, 0x7C}};
inline constexpr const char* kDecryptProgId = "VELK_CMenu.VELKDecryptShellExt";

// The library describes both interfaces as IUnknown with no operations of their own;
// the objects' tables for them carry IDispatch's four operations after IUnknown's
// (IDispatch itself is not answered by QueryInterface).
class IVELKCryptShellExt : public IDispatch {
protected:
    ~IVELKCryptShellExt() = default;
};

class IVELKDecryptShellExt : public IDispatch {
protected:
    ~IVELKDecryptShellExt() = default;
};

} // namespace velk::shellext
