#pragma once

#include <cstddef>
#include <string>

// Resources of a module. A Windows module carries its type library as resource
// "TYPELIB" 1; our modules carry the same bytes in an ELF section of that name, placed
// there at build time, so that LoadTypeLib can find them in the file without loading
// (or running) the module.

/// The section of resource "TYPELIB" 1; spelled as a macro for section attributes.
#define VELK_TYPELIB_RESOURCE_SECTION ".rsrc.TYPELIB.1"

namespace velk::com {

/// Finds the section `name` in the ELF image `bytes`; false (and nothing read out of
/// bounds) for anything that is not a well-formed little-endian ELF64 file with it.
bool findElfSection(const unsigned char* bytes, std::size_t size, const std::string& name,
                    std::size_t* offset, std::size_t* length);

} // namespace velk::com
