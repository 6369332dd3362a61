/*
 * Converts between a record's fixed fields and strings, and gives identifiers and algorithms their
 * display form.
 */
#include "KeyRecord.h"

#include <cstdio>
#include <cstring>

namespace velk {

std::string fieldText(const char* field, std::size_t size)
{
    const void* zero = std::memchr(field, 0, size);
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field)
                                    : size;
    return std::string(field, length);
}

void setFieldText(char* field, std::size_t size, const std::string& text)
{
    // Zeroing everything first supplies the terminator and leaves no old text behind a shorter
    // one.
    std::memset(field, 0, size);
    if (size == 0)
        return;
    std::size_t length = text.size();
    if (length > size - 1) {
        // With size 5, "abcé" (5 bytes) is first cut to 4; text[4] is é's second byte, so length
        // drops to 3 and "abc" remains.
        length = size - 1;
        // Step back over UTF-8 continuation bytes so no character is split.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, text.data(), length);
}

std::string formatKeyId(std::uint32_t id)
{
    char buffer[16];
    // The width 4 counts the "0x"; zero gets no prefix and prints as "0000".
    std::snprintf(buffer, sizeof buffer, "%#04x", id);
    return buffer;
}

const char* algorithmName(std::uint32_t algorithm)
{
    return algorithm == 0 ? "DES" : "3DES";
}

} // namespace velk
