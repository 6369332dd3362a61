/*
 * Quotes text byte by byte for the parser of the action file it goes into. execQuote ends by
 * passing its result through keyFileValue, so its output needs no further escaping for a desktop
 * entry. invokeLine only joins its parts: host and text must arrive quoted, and files goes in as
 * it is, so that a field code such as %F still works.
 */
#include "ActionQuoting.h"

#include <cstdio>

namespace velk::integration {

std::string pythonQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            // A backslash, an x, two hex digits and the closing zero fill the five bytes: a tab
            // becomes \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string execQuote(const std::string& text)
{
    // Inside double quotes the Exec key wants ", `, $ and \ escaped with a backslash;
    // a literal % is written %%; then the value's own escaping doubles backslashes.
    std::string quoted = "\"";
    // For example, a\b becomes "a\\b" in this loop and "a\\\\b" after keyFileValue, while 5%
    // becomes "5%%".
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return keyFileValue(quoted);
}

std::string keyFileValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string invokeLine(const std::string& quotedHost, const std::string& quotedText,
                       const char* files)
{
    return quotedHost + " --invoke " + quotedText + " " + files;
}

} // namespace velk::integration
