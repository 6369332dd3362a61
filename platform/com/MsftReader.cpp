/*
 * Decodes an MSFT type library held in memory into a TypeLibData. The parser checks the header,
 * collects the type offsets, locates the segments, then fills in the library's fields and each
 * type in turn. Names, strings and GUIDs are fetched by offset through one shared Reader whose
 * failure flag never clears, so a bad read deep in a helper still fails the whole parse. Segments
 * and the offset index must be ready before the first type is read, and the caller's library is
 * assigned only on success.
 */
#include "MsftReader.h"

#include "MsftFormat.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace velk::com {
namespace {

using namespace msft;

// Within this unnamed namespace the struct hides msft::Segment, the enum of segment numbers, whose
// enumerators stay usable as indexes.
struct Segment {
    std::size_t offset = 0;
    std::size_t length = 0; // 0 for an absent segment
};

// Bounds-checked reads over the whole file; the first failed read poisons the reader.
class Reader {
public:
    Reader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    bool has(std::size_t offset, std::size_t length) const
    {
        // Subtracting after the first test avoids the overflow that offset + length could have.
        // With a size of 100, 4 bytes at 96 pass, while at 97 only 3 are left and the test fails.
        return offset <= m_size && length <= m_size - offset;
    }

    // A failed read gives 0 and sets the flag, so a caller can read several fields in a row and
    // test ok() once.
    std::uint32_t u32(std::size_t offset)
    {
        if (!has(offset, 4)) {
            m_ok = false;
            return 0;
        }
        const unsigned char* p = m_bytes + offset;
        // Building the value from single bytes works on hosts of either byte order and needs no
        // alignment.
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
               | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::int32_t i32(std::size_t offset) { return static_cast<std::int32_t>(u32(offset)); }

    // `length` bytes at `offset` inside `segment`.
    const unsigned char* in(const Segment& segment, std::int64_t offset, std::size_t length)
    {
        // Only the segment's own bounds are tested, which is enough because readSegments has
        // already placed the segment inside the file. A zero length at the very end passes, so an
        // empty text may close a segment.
        if (offset < 0 || static_cast<std::size_t>(offset) > segment.length
            || length > segment.length - static_cast<std::size_t>(offset)) {
            m_ok = false;
            return nullptr;
        }
        return m_bytes + segment.offset + static_cast<std::size_t>(offset);
    }

    // Does no check of its own: callers pass the same offset to in() first.
    std::size_t absolute(const Segment& segment, std::int64_t offset) const
    {
        return segment.offset + static_cast<std::size_t>(offset);
    }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    bool m_ok = true;
};

// Good for one parse only, since the offset list, the index and the set of used references are
// filled but not cleared.
class MsftParser {
public:
    MsftParser(const unsigned char* bytes, std::size_t size) : m_r(bytes, size) {}

    HRESULT parse(TypeLibData* lib);

private:
    bool readSegments(std::size_t directory);
    GUID guidAt(std::int32_t offset);
    std::string nameAt(std::int32_t offset);
    std::string stringAt(std::int32_t offset);
    bool readType(std::size_t index, TypeInfoData* type);
    int localIndexOf(std::uint32_t refType) const;

    Reader m_r;
    Segment m_segments[kSegmentCount];
    std::vector<std::uint32_t> m_typeOffsets;
    std::unordered_map<std::uint32_t, int> m_typeIndexes;   // type-info offset -> index
    std::unordered_set<std::int64_t> m_usedReferences;      // reference records walked
};

HRESULT MsftParser::parse(TypeLibData* lib)
{
    if (!m_r.has(0, kHeaderSize))
        return TYPE_E_INVDATAREAD;
    if (m_r.u32(0) != kMagic1 || m_r.u32(4) != kMagic2)
        return TYPE_E_UNSUPFORMAT;

    const std::uint32_t varFlags = m_r.u32(kHeaderVarFlags);
    const std::uint32_t typeCount = m_r.u32(kHeaderTypeCount);
    // The type table starts at 0x54, or at 0x58 when the flag adds the help-DLL field.
    std::size_t next = kHeaderSize + ((varFlags & kVarFlagHelpDll) ? 4 : 0);
    // Each type needs its own record in the file, which bounds a believable count.
    if (!m_r.has(next, std::size_t{typeCount} * 4))
        return TYPE_E_INVDATAREAD;
    for (std::uint32_t i = 0; i < typeCount; ++i)
        m_typeOffsets.push_back(m_r.u32(next + i * 4));
    next += std::size_t{typeCount} * 4;
    if (!readSegments(next))
        return TYPE_E_INVDATAREAD;
    // Every type has a record of its own in the type-info segment; a count or offsets
    // the segment cannot hold describe a damaged library, not a large one.
    if (std::size_t{typeCount} > m_segments[kTypeInfoSegment].length / kTypeInfoSize)
        return TYPE_E_INVDATAREAD;
    // References name a type by its offset, so two types at one offset would leave localIndexOf
    // without a single answer.
    for (std::uint32_t i = 0; i < typeCount; ++i)
        if (!m_typeIndexes.emplace(m_typeOffsets[i], static_cast<int>(i)).second)
            return TYPE_E_INVDATAREAD;

    lib->guid = guidAt(m_r.i32(kHeaderPosGuid));
    lib->lcid = m_r.u32(kHeaderLcid2);
    lib->sysKind = static_cast<SYSKIND>(varFlags & kVarFlagSysKindMask);
    // A version of 0x00020001 is major 1, minor 2.
    const std::uint32_t version = m_r.u32(kHeaderVersion);
    lib->majorVersion = static_cast<WORD>(version & 0xFFFF);
    lib->minorVersion = static_cast<WORD>(version >> 16);
    lib->flags = static_cast<WORD>(m_r.u32(kHeaderFlags));
    lib->name = nameAt(m_r.i32(kHeaderName));
    lib->docString = stringAt(m_r.i32(kHeaderHelpString));
    lib->helpFile = stringAt(m_r.i32(kHeaderHelpFile));
    lib->helpContext = m_r.u32(kHeaderHelpContext);
    // The mask lets through 0 to 15 but SYSKIND ends at 3. Failing the reader here also keeps the
    // loop below from starting.
    if (lib->sysKind > SYS_WIN64)
        m_r.fail();

    lib->types.resize(typeCount);
    for (std::size_t i = 0; i < typeCount && m_r.ok(); ++i)
        if (!readType(i, &lib->types[i]))
            m_r.fail();
    return m_r.ok() ? S_OK : TYPE_E_INVDATAREAD;
}

bool MsftParser::readSegments(std::size_t directory)
{
    for (int i = 0; i < kSegmentCount; ++i) {
        const std::size_t entry = directory + static_cast<std::size_t>(i) * kSegmentEntrySize;
        const std::int32_t offset = m_r.i32(entry);
        const std::int32_t length = m_r.i32(entry + 4);
        if (!m_r.ok())
            return false;
        // A skipped segment keeps length 0, so a later read of even one byte from it fails instead
        // of touching the file's start.
        if (offset == kNone || length <= 0)
            continue;
        if (offset < 0 || !m_r.has(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)))
            return false;
        m_segments[i] = {static_cast<std::size_t>(offset), static_cast<std::size_t>(length)};
    }
    return true;
}

GUID MsftParser::guidAt(std::int32_t offset)
{
    const unsigned char* p = m_r.in(m_segments[kGuidSegment], offset, kGuidEntrySize);
    return p ? guidFromBytes(p) : GUID{};
}

std::string MsftParser::nameAt(std::int32_t offset)
{
    if (offset == kNone)
        return {};
    const Segment& names = m_segments[kNameSegment];
    const unsigned char* intro = m_r.in(names, offset, kNameIntroSize);
    if (!intro)
        return {};
    // The length is a single byte, so a name has at most 255 bytes. The text needs its own check
    // because its size is known only after the intro has been read.
    const std::size_t length = intro[kNameLength];
    const auto* text = reinterpret_cast<const char*>(
        m_r.in(names, std::int64_t{offset} + kNameIntroSize, length));
    return text ? std::string(text, length) : std::string();
}

std::string MsftParser::stringAt(std::int32_t offset)
{
    if (offset == kNone)
        return {};
    const Segment& strings = m_segments[kStringSegment];
    const unsigned char* intro = m_r.in(strings, offset, kStringIntroSize);
    if (!intro)
        return {};
    // The low byte comes first: 0x2C 0x01 gives 0x012C, a string of 300 bytes.
    const std::size_t length = intro[0] | intro[1] << 8;
    const auto* text = reinterpret_cast<const char*>(
        m_r.in(strings, std::int64_t{offset} + kStringIntroSize, length));
    return text ? std::string(text, length) : std::string();
}

// An offset at which no type starts gives -1, the same value that marks an imported type.
int MsftParser::localIndexOf(std::uint32_t refType) const
{
    const auto it = m_typeIndexes.find(refType);
    return it == m_typeIndexes.end() ? -1 : it->second;
}

bool MsftParser::readType(std::size_t index, TypeInfoData* type)
{
    const Segment& infos = m_segments[kTypeInfoSegment];
    const std::int64_t offset = m_typeOffsets[index];
    if (!m_r.in(infos, offset, kTypeInfoSize))
        return false;
    // u32 and i32 take file offsets, so the start is converted once, after in() has shown that all
    // 0x64 bytes of the record lie in the segment.
    const std::size_t base = m_r.absolute(infos, offset);
    const std::uint32_t kind = m_r.u32(base + kTypeKind) & 0xF;
    // Four bits can hold 15 but the kinds end at 7, so 8 to 15 are refused before the cast.
    if (kind >= TKIND_MAX)
        return false;
    type->kind = static_cast<TYPEKIND>(kind);
    type->flags = static_cast<WORD>(m_r.u32(base + kTypeFlags));
    type->guid = guidAt(m_r.i32(base + kTypePosGuid));
    type->name = nameAt(m_r.i32(base + kTypeName));
    type->docString = stringAt(m_r.i32(base + kTypeDocString));
    type->helpContext = m_r.u32(base + kTypeHelpContext);
    const std::uint32_t version = m_r.u32(base + kTypeVersion);
    type->majorVersion = static_cast<WORD>(version & 0xFFFF);
    type->minorVersion = static_cast<WORD>(version >> 16);

    const std::size_t implCount = m_r.u32(base + kTypeImplCount) & 0xFFFF;
    const std::uint32_t dataType1 = m_r.u32(base + kTypeDataType1);
    if (type->kind == TKIND_COCLASS) {
        // A chain of reference records, each belonging to one coclass: a count above
        // what the segment holds, a chain that loops or one that runs into another
        // coclass's records is damage, so the work stays bounded by the file's size.
        const Segment& refs = m_segments[kReferenceSegment];
        if (implCount > refs.length / kReferenceSize)
            return false;
        type->implTypes.reserve(implCount);
        std::int64_t ref = static_cast<std::int32_t>(dataType1);
        for (std::size_t i = 0; i < implCount && m_r.ok(); ++i) {
            if (!m_r.in(refs, ref, kReferenceSize) || !m_usedReferences.insert(ref).second)
                return false;
            const std::size_t at = m_r.absolute(refs, ref);
            const std::uint32_t refType = m_r.u32(at + kReferenceType);
            const int local = (refType & kImportedRefBit) ? -1 : localIndexOf(refType);
            type->implTypes.push_back({local, m_r.i32(at + kReferenceFlags)});
            // The count ends the walk, so the last record's link is not followed. A chain that
            // stops early leaves -1 here, which in() refuses on the next round.
            ref = m_r.i32(at + kReferenceNext);
        }
    } else if (implCount > 0 && dataType1 != static_cast<std::uint32_t>(kNone)) {
        // A type that is not a coclass gets at most one entry, however large implCount is.
        const int local = (dataType1 & kImportedRefBit) ? -1 : localIndexOf(dataType1);
        type->implTypes.push_back({local, 0});
    }
    // Catches failures inside guidAt, nameAt and stringAt, which hand back empty values without
    // saying why.
    return m_r.ok();
}

} // namespace

HRESULT readMsftTypeLib(const unsigned char* bytes, std::size_t size, TypeLibData* library)
{
    TypeLibData lib;
    const HRESULT hr = MsftParser(bytes, size).parse(&lib);
    if (SUCCEEDED(hr))
        *library = std::move(lib);
    return hr;
}

} // namespace velk::com
