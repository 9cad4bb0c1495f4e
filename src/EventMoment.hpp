#pragma once

#include "ShowConstants.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The countdown's target and the texts that name the event's opening, all taken from eventStart
// and eventZone (ShowConstants.hpp), so that moving the moment moves every text with it.

namespace eventmoment {

constexpr int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw "not a digit";  // in a constant expression: the build stops here
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar; the capture's times are
// read with it too.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// "YYYY-MM-DDTHH:MM:SS+HH:MM" (or -HH:MM) as Unix time; any other form stops the build.
constexpr std::int64_t unixTimeOf(std::string_view moment)
{
    if (moment.size() != 25 || moment[4] != '-' || moment[7] != '-' || moment[10] != 'T' ||
        moment[13] != ':' || moment[16] != ':' || (moment[19] != '+' && moment[19] != '-') ||
        moment[22] != ':')
        throw "not a moment like 2021-08-14T15:00:00+02:00";
    const std::int64_t days =
        daysFromCivil(digitsAt(moment, 0, 4), digitsAt(moment, 5, 2), digitsAt(moment, 8, 2));
    const std::int64_t local = days * 86400 + digitsAt(moment, 11, 2) * 3600 +
                               digitsAt(moment, 14, 2) * 60 + digitsAt(moment, 17, 2);
    const std::int64_t east = (digitsAt(moment, 20, 2) * 3600 + digitsAt(moment, 23, 2) * 60) *
                              (moment[19] == '-' ? -1 : 1);
    return local - east;
}

}  // namespace eventmoment

// The countdown's target: the event's start as Unix time.
inline constexpr std::int64_t eventUnixTime = eventmoment::unixTimeOf(eventStart);

// "2021-08-14 @ 15:00 CEST": the date the title scene types, and file_id.diz's.
inline std::string eventDateText()
{
    return std::string(eventStart.substr(0, 10)) + " @ " + std::string(eventStart.substr(11, 5)) +
           " " + std::string(eventZone);
}

// "2021-08-14 at 15:00 CEST (UTC+2)": the opening as the information screen and the .nfo say it;
// the offset's minutes are named only when it has some.
inline std::string eventOpeningText()
{
    const std::string_view offset = eventStart.substr(19);
    std::string utc = "UTC" + std::string(offset.substr(0, 1));
    utc += std::to_string(eventmoment::digitsAt(offset, 1, 2));
    if (offset.substr(4, 2) != "00")
        utc += ":" + std::string(offset.substr(4, 2));
    return std::string(eventStart.substr(0, 10)) + " at " + std::string(eventStart.substr(11, 5)) +
           " " + std::string(eventZone) + " (" + utc + ")";
}
