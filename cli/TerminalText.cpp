/*
 * Rewrites text from outside so that control characters and malformed bytes reach the terminal
 * only as visible escapes. A single pass handles ASCII bytes directly and asks utf8SequenceLength
 * about the bytes above them.
 */
#include "TerminalText.h"

#include "platform/paths/Utf8Sequence.h"

#include <cstdio>

namespace velk::cli {
namespace {

void appendHex(std::string& out, unsigned char byte)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

} // namespace

std::string terminalText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7F)
                    appendHex(out, byte);
                else
                    out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, at);
        // U+0080 to U+009F are the C1 controls, CSI among them.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        if (length == 0 || c1) {
            // Malformed input advances by one byte, so decoding resumes at the very next one: a
            // lone 0xFF gives \xff. A C1 control is escaped whole: CSI, the bytes C2 9B, gives
            // \xc2\x9b.
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < count; ++i)
                appendHex(out, static_cast<unsigned char>(text[at + i]));
            at += count;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace velk::cli
