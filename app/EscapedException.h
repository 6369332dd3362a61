#pragma once

#include <string>

namespace velk {

class MessageBoxService;

/// What the error box says of the exception being handled; call it inside a catch
/// handler only. A standard exception gives its own message; any other exception,
/// or one without a message, gives "An unexpected error occurred: " and its type,
/// so that the box is never empty.
std::string escapedExceptionText();

/// Shows escapedExceptionText() in an error box without owner, captioned "VELK":
/// the report of an exception that escaped the windows' code.
void showEscapedException(MessageBoxService& messages);

} // namespace velk
