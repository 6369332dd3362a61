#pragma once

#include <ctime>
#include <string>

namespace velk {

/// A key's creation date as stored in its record: "%a %d %m %Y %H:%M" with the
/// English weekday whatever the user's locale, so that every reader sees the same
/// text ("Sun 01 02 2004 09:05").
std::string formatCreationDate(const std::tm& time);

/// The current local time in that form.
std::string currentCreationDate();

} // namespace velk
