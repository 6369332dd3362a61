// A type library, or a module carrying one, of any bytes: the reader refuses what
// does not fit without reading outside the bytes, and its time and memory stay
// bounded by their size.
#include "FuzzHome.h"

#include "platform/com/ElfResource.h"
#include "platform/com/MsftReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velk::com;
    std::size_t offset = 0;
    std::size_t length = size;
    if (findElfSection(data, size, VELK_TYPELIB_RESOURCE_SECTION, &offset, &length)
        && (offset > size || length > size - offset))
        std::abort();

    TypeLibData library;
    if (SUCCEEDED(readMsftTypeLib(data + offset, length, &library))) {
        // What was read can be no more than the bytes could describe.
        std::size_t implTypes = 0;
        for (const TypeInfoData& type : library.types) {
            implTypes += type.implTypes.size();
            for (const ImplTypeData& impl : type.implTypes)
                if (impl.localIndex >= static_cast<int>(library.types.size()))
                    std::abort();
        }
        if (library.types.size() > length || implTypes > length)
            std::abort();
    }
    return 0;
}
