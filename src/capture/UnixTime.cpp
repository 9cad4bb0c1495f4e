#include "UnixTime.hpp"

#include "Digits.hpp"
#include "EventMoment.hpp"

#include <cctype>
#include <chrono>
#include <cstdio>

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1000000000;
constexpr int fractionDigits = 9;                         // nanoseconds
constexpr std::string::size_type dateAndTimeLength = 19;  // YYYY-MM-DDTHH:MM:SS

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// "Z", "+02:00" or "-04:30" as seconds east of UTC.
std::optional<std::int64_t> parseZone(const std::string& zone)
{
    if (zone == "Z")
        return 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !allDigits(zone.substr(1, 2)) || !allDigits(zone.substr(4, 2)))
        return std::nullopt;
    // The digits were checked above, so stoi has two of them to read and cannot throw.
    const int hours = std::stoi(zone.substr(1, 2));
    const int minutes = std::stoi(zone.substr(4, 2));
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return (hours * 3600 + minutes * 60) * (zone[0] == '-' ? -1 : 1);
}

}  // namespace

UnixTime unixTimeNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(now);
    UnixTime time;
    time.seconds = seconds.count();
    time.nanoseconds = duration_cast<std::chrono::nanoseconds>(now - seconds).count();
    // duration_cast cuts toward zero: a quarter second before 1970 gives 0 s and -250,000,000 ns,
    // which becomes -1 s and 750,000,000 ns.
    if (time.nanoseconds < 0) {  // before 1970: keep the fraction positive
        time.nanoseconds += nanosecondsPerSecond;
        --time.seconds;
    }
    return time;
}

std::optional<UnixTime> parseIsoTime(const std::string& text)
{
    int year, month, day, hour, minute, second, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &used) != 6 ||
        used != static_cast<int>(dateAndTimeLength))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;

    std::string rest = text.substr(dateAndTimeLength);
    std::int64_t nanoseconds = 0;
    if (!rest.empty() && rest[0] == '.') {
        std::string::size_type end = 1;
        while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
            ++end;
        const std::string fraction = rest.substr(1, end - 1);
        if (fraction.empty() || fraction.size() > fractionDigits)
            return std::nullopt;
        nanoseconds = std::stoll(fraction + std::string(fractionDigits - fraction.size(), '0'));
        rest = rest.substr(end);
    }
    const std::optional<std::int64_t> zone = parseZone(rest);
    if (!zone)
        return std::nullopt;

    UnixTime time;
    time.seconds = eventmoment::daysFromCivil(year, month, day) * 86400 + hour * 3600 +
                   minute * 60 + second - *zone;
    time.nanoseconds = nanoseconds;
    return time;
}
