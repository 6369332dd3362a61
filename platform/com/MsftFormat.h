#pragma once

#include <cstdint>

// The MSFT type-library file format ("MSFT" magic), as far as registration reads it.
// All numbers are little-endian 32-bit unless said otherwise; an offset of -1 means
// "none". Offsets inside a segment are relative to that segment's start.
namespace velk::com::msft {

inline constexpr std::uint32_t kMagic1 = 0x5446534D; // "MSFT"
inline constexpr std::uint32_t kMagic2 = 0x00010002;
inline constexpr std::int32_t kNone = -1;

// The file header.
inline constexpr std::size_t kHeaderSize = 0x54;
inline constexpr std::size_t kHeaderPosGuid = 0x08;  ///< library GUID (guid segment)
inline constexpr std::size_t kHeaderLcid2 = 0x10;    ///< the library's locale
inline constexpr std::size_t kHeaderVarFlags = 0x14; ///< low 4 bits: SYSKIND
inline constexpr std::size_t kHeaderVersion = 0x18;  ///< major in the low, minor in the high word
inline constexpr std::size_t kHeaderFlags = 0x1C;    ///< LIBFLAGS
inline constexpr std::size_t kHeaderTypeCount = 0x20;
inline constexpr std::size_t kHeaderHelpString = 0x24; ///< string segment
inline constexpr std::size_t kHeaderHelpContext = 0x2C;
inline constexpr std::size_t kHeaderName = 0x38;     ///< name segment
inline constexpr std::size_t kHeaderHelpFile = 0x3C; ///< string segment
inline constexpr std::uint32_t kVarFlagSysKindMask = 0x0F;
inline constexpr std::uint32_t kVarFlagHelpDll = 0x100; ///< one more 32-bit field follows

// After the header (and the help-DLL field): one offset per type info into the
// type-info segment, then the segment directory.
inline constexpr int kSegmentCount = 15;
inline constexpr std::size_t kSegmentEntrySize = 16; ///< offset, length, two reserved
enum Segment {
    kTypeInfoSegment = 0,
    kImportInfoSegment = 1,
    kImportFileSegment = 2,
    kReferenceSegment = 3,
    kGuidHashSegment = 4,
    kGuidSegment = 5,
    kNameHashSegment = 6,
    kNameSegment = 7,
    kStringSegment = 8,
};

// One type info in the type-info segment.
inline constexpr std::size_t kTypeInfoSize = 0x64;
inline constexpr std::size_t kTypeKind = 0x00; ///< low 4 bits: TYPEKIND
inline constexpr std::size_t kTypePosGuid = 0x2C;
inline constexpr std::size_t kTypeFlags = 0x30;
inline constexpr std::size_t kTypeName = 0x34;
inline constexpr std::size_t kTypeVersion = 0x38;
inline constexpr std::size_t kTypeDocString = 0x3C;
inline constexpr std::size_t kTypeHelpContext = 0x44;
inline constexpr std::size_t kTypeImplCount = 0x4C; ///< low word: implemented/inherited types
inline constexpr std::size_t kTypeDataType1 = 0x54; ///< coclass: first reference record;
                                                    ///< interface: its base's HREFTYPE

// A GUID entry: the 16 GUID bytes, then two 32-bit fields.
inline constexpr std::size_t kGuidEntrySize = 24;
// A name entry: three 32-bit fields (the third's low byte is the length), the bytes.
inline constexpr std::size_t kNameIntroSize = 12;
inline constexpr std::size_t kNameLength = 8;
// A string entry: a 16-bit length, the bytes.
inline constexpr std::size_t kStringIntroSize = 2;
// A reference record: type, IMPLTYPEFLAGS, custom data, next record.
inline constexpr std::size_t kReferenceSize = 16;
inline constexpr std::size_t kReferenceType = 0;
inline constexpr std::size_t kReferenceFlags = 4;
inline constexpr std::size_t kReferenceNext = 12;
/// An HREFTYPE with this bit set points into the import table, not at a local type.
inline constexpr std::uint32_t kImportedRefBit = 1;

} // namespace velk::com::msft
