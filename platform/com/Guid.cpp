/*
 * Converts GUIDs between text, their 16-byte file layout and the struct. Parsing moves one
 * position through the text with small readers that each consume a piece or fail, and formatting
 * writes the fields back in the same order.
 */
#include "Guid.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace velk::com {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast to unsigned char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at `pos`, advancing it.
bool readHex(const std::string& text, std::size_t* pos, int digits, std::uint32_t* value)
{
    if (*pos + static_cast<std::size_t>(digits) > text.size())
        return false;
    std::uint32_t result = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigit(text[(*pos)++]);
        if (digit < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits, so "1F" gives 1 and then 0x1F. Eight
        // digits fill the result exactly.
        result = (result << 4) | static_cast<std::uint32_t>(digit);
    }
    *value = result;
    return true;
}

bool expect(const std::string& text, std::size_t* pos, char c)
{
    if (*pos >= text.size() || text[*pos] != c)
        return false;
    ++*pos;
    return true;
}

} // namespace

bool parseGuid(const std::string& text, GUID* guid)
{
    std::size_t pos = 0;
    const bool braced = !text.empty() && text[0] == '{';
    if (braced)
        ++pos;
    // Parsed into a local so that the caller's GUID stays untouched when a later part fails.
    GUID g;
    std::uint32_t v = 0;
    if (!readHex(text, &pos, 8, &g.Data1) || !expect(text, &pos, '-'))
        return false;
    if (!readHex(text, &pos, 4, &v) || !expect(text, &pos, '-'))
        return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!readHex(text, &pos, 4, &v) || !expect(text, &pos, '-'))
        return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // The last 8 bytes are written as a group of two and a group of six, with the dash before
        // the third byte.
        if (i == 2 && !expect(text, &pos, '-'))
            return false;
        if (!readHex(text, &pos, 2, &v))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    if (braced && !expect(text, &pos, '}'))
        return false;
    // Text left over after the GUID, including a closing brace without an opening one, makes it
    // invalid.
    if (pos != text.size())
        return false;
    *guid = g;
    return true;
}

GUID guidFrom(const char* text)
{
    GUID guid;
    if (!parseGuid(text, &guid))
        throw std::logic_error(std::string("malformed GUID literal ") + text);
    return guid;
}

std::string StringFromCLSID(const GUID& g)
{
    // The text takes 38 characters and a zero, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof text,
                  "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

GUID guidFromBytes(const unsigned char* b)
{
    GUID g;
    // Assembled byte by byte, so the result does not depend on the host's byte order or on
    // alignment: 00 04 02 00 gives 0x00020400. Data4 is a plain byte array and keeps its order.
    g.Data1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8
              | static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    g.Data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
    g.Data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = b[8 + i];
    return g;
}

} // namespace velk::com
