/*
 * Turns a broken-down time into the fixed text of a key's date, for a given time or for the
 * present local one.
 */
#include "CreationDate.h"

#include <cstdio>

namespace velk {

std::string formatCreationDate(const std::tm& time)
{
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* weekday = (time.tm_wday >= 0 && time.tm_wday < 7) ? kWeekdays[time.tm_wday] : "???";
    char buffer[64];
    // tm_mon counts from 0 and tm_year from 1900: 1 and 104 print as "02 2004".
    std::snprintf(buffer, sizeof buffer, "%s %02d %02d %04d %02d:%02d", weekday, time.tm_mday,
                  time.tm_mon + 1, time.tm_year + 1900, time.tm_hour, time.tm_min);
    return buffer;
}

std::string currentCreationDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return formatCreationDate(local);
}

} // namespace velk
