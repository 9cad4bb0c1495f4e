#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A moment as whole seconds since 1970 and the nanoseconds into that second: a single count of
// nanoseconds would overflow in 2262.
struct UnixTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;  // 0 to 999,999,999
};

// The system clock now.
UnixTime unixTimeNow();

// "2021-08-13T15:00:00Z", "2021-08-13T15:00:00.25+02:00": a date and time with its zone, the
// fraction optional; nothing for any other text or a date that does not exist.
std::optional<UnixTime> parseIsoTime(const std::string& text);
