#pragma once

#include <string>
#include <string_view>

namespace velk::cli {

/// `text` as it may reach a terminal when it comes from outside (a file name, a
/// path, an argument, a message that holds one): every control character
/// written out, so that a name cannot break a line, move the cursor or forge a
/// line of its own. A line break, tab and carriage return become \n, \t and \r,
/// and any other control character (C0, DEL, C1) or byte that is not part of
/// well-formed UTF-8 \xNN per byte; other UTF-8 passes unchanged. A backslash
/// stays as it is: registry paths and the windows' texts hold them.
std::string terminalText(std::string_view text);

} // namespace velk::cli
