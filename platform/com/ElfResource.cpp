/*
 * Looks up a section by name in an ELF64 image held in memory. It checks the header, then the
 * section table, then the name table, each before reading through it, and returns the offset and
 * length of the first section whose name matches.
 */
#include "ElfResource.h"

#include <cstring>
#include <elf.h>

namespace velk::com {

namespace {

bool inside(std::size_t size, std::uint64_t offset, std::uint64_t length)
{
    // Subtracting instead of adding offset and length avoids overflow with huge values from the
    // file. For size 100, offset 90 and length 20 the test is 20 <= 10, so it fails.
    return offset <= size && length <= size - offset;
}

} // namespace

bool findElfSection(const unsigned char* bytes, std::size_t size, const std::string& name,
                    std::size_t* offset, std::size_t* length)
{
    Elf64_Ehdr header;
    if (size < sizeof header)
        return false;
    std::memcpy(&header, bytes, sizeof header);
    // The index comparison also turns away a header with no sections, since 0 >= 0.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize < sizeof(Elf64_Shdr)
        || header.e_shstrndx >= header.e_shnum)
        return false;
    // Covers the whole table at once, which is why sectionAt needs no check for indexes below
    // e_shnum.
    if (!inside(size, header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize))
        return false;

    auto sectionAt = [&](unsigned index) {
        Elf64_Shdr section;
        std::memcpy(&section, bytes + header.e_shoff + std::uint64_t{index} * header.e_shentsize,
                    sizeof section);
        return section;
    };
    const Elf64_Shdr names = sectionAt(header.e_shstrndx);
    if (names.sh_type == SHT_NOBITS || !inside(size, names.sh_offset, names.sh_size))
        return false;
    const char* nameTable = reinterpret_cast<const char*>(bytes + names.sh_offset);

    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr section = sectionAt(i);
        if (section.sh_name >= names.sh_size)
            continue;
        const std::size_t room = names.sh_size - section.sh_name;
        const char* sectionName = nameTable + section.sh_name;
        // strnlen stops at the end of the name table, and a name that fills all the remaining room
        // has no terminating zero, so it cannot match.
        if (strnlen(sectionName, room) != name.size() || name.size() >= room
            || std::memcmp(sectionName, name.data(), name.size()) != 0)
            continue;
        if (section.sh_type == SHT_NOBITS || !inside(size, section.sh_offset, section.sh_size))
            return false;
        *offset = section.sh_offset;
        *length = section.sh_size;
        return true;
    }
    return false;
}

} // namespace velk::com
