#pragma once

#include <cstddef>
#include <string_view>

namespace velk {

/// Length of the well-formed UTF-8 sequence of two to four bytes that starts at
/// `at` in `text` (no overlong form, surrogate or value above U+10FFFF), else 0:
/// an ASCII byte, a stray continuation byte or a cut sequence gives 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

} // namespace velk
