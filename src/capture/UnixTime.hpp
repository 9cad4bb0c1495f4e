#pragma once

#include <cstdint>

// A moment as whole seconds since 1970 and the nanoseconds into that second: a single count of
// nanoseconds would overflow in 2262.
struct UnixTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;  // 0 to 999,999,999
};

// The system clock now.
UnixTime unixTimeNow();
