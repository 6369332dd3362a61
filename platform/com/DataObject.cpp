/*
 * Stands in for Windows global memory with the C heap, and builds and reads lists of dropped files
 * in it. makeDropFiles lays out a header followed by zero-terminated names, DragQueryFileA walks
 * that layout again on each call, and ReleaseStgMedium disposes of the block that carried it.
 */
#include "DataObject.h"

#include <cstdlib>
#include <cstring>

namespace velk::com {

HGLOBAL GlobalAlloc(std::size_t size)
{
    // calloc may return null for a size of 0, which callers would take for a failure, so at least
    // one byte is requested.
    return std::calloc(1, size ? size : 1);
}

void* GlobalLock(HGLOBAL memory)
{
    return memory;
}

BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE; // no lock count is kept; FALSE means "now unlocked"
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::free(memory);
    return nullptr;
}

HGLOBAL makeDropFiles(const std::vector<std::string>& paths)
{
    // The extra byte is the empty name that ends the list: "/a" and "/bc" need 20 + 1 + 3 + 4 = 28
    // bytes. An empty path among the names would be read back as that end.
    std::size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        size += path.size() + 1;
    auto* block = static_cast<char*>(GlobalAlloc(size));
    if (!block)
        return nullptr;
    DROPFILES header{sizeof(DROPFILES), 0, 0, FALSE, FALSE};
    std::memcpy(block, &header, sizeof header);
    char* p = block + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        std::memcpy(p, path.c_str(), path.size() + 1);
        p += path.size() + 1;
    }
    return block; // calloc left the closing zero
}

namespace {

// The names of a block: pointers into it, walked up to the empty name that ends it.
std::vector<const char*> dropNames(HDROP drop)
{
    std::vector<const char*> names;
    if (!drop)
        return names;
    DROPFILES header;
    std::memcpy(&header, drop, sizeof header);
    for (const char* p = static_cast<const char*>(drop) + header.pFiles; *p;
         p += std::strlen(p) + 1)
        names.push_back(p);
    return names;
}

} // namespace

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
{
    const std::vector<const char*> names = dropNames(drop);
    if (index == kQueryFileCount)
        return static_cast<UINT>(names.size());
    if (index >= names.size())
        return 0;
    const std::size_t length = std::strlen(names[index]);
    if (!buffer)
        return static_cast<UINT>(length);
    // Must precede the copy, since size - 1 would wrap around for an unsigned 0.
    if (size == 0)
        return 0;
    const std::size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, names[index], copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    // An object in pUnkForRelease takes charge of the memory, so the block is freed directly only
    // without one. Clearing the medium afterwards makes a second call harmless.
    if (medium->pUnkForRelease)
        medium->pUnkForRelease->Release();
    else if (medium->tymed == TYMED_HGLOBAL)
        GlobalFree(medium->hGlobal);
    *medium = STGMEDIUM{};
}

} // namespace velk::com
