/*
 * Picks the sequence length from the lead byte, then checks the bytes after it, with a narrower
 * range for the second byte where the lead requires one.
 */
#include "Utf8Sequence.h"

namespace velk {

std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    // Positions past the end read as 0, which lies in no continuation range, so a cut sequence
    // fails without a length check.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const auto continuation = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    const unsigned lead = byte(at);
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 80 80 would be overlong, and ED A0 80 would be the surrogate U+D800.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 90 80 80 is U+10000, and F4 8F BF BF is U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3) ? 4
                                                                                                : 0;
    }
    return 0;
}

} // namespace velk
