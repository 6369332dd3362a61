#pragma once

#include <string>

// How a text is written into each kind of action file so that it reads back as the
// same text.
namespace velk::integration {

/// A Python string literal of `text` (UTF-8 kept, quotes, backslashes and controls escaped).
std::string pythonQuote(const std::string& text);

/// Quoting for a POSIX shell (and g_shell_parse_argv): 'text' with ' as '\''.
std::string shellQuote(const std::string& text);

/// An argument of a desktop entry's Exec key, quoted as the Desktop Entry
/// Specification asks and escaped for a string value.
std::string execQuote(const std::string& text);

/// A key-file string value: backslashes and line breaks escaped.
std::string keyFileValue(const std::string& text);

/// The command line that runs the entry `quotedText` on `files` through velk-shell,
/// both already quoted for the format.
std::string invokeLine(const std::string& quotedHost, const std::string& quotedText,
                       const char* files);

} // namespace velk::integration
