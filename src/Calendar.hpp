#pragma once

#include <cstdint>

// Where the information screen reads the date and time its countdown starts from. A live run
// reads the system clock on every frame; a capture reads the moment it started plus the show time
// of the frame it draws, so that a recording counts down as the show would have.
class Calendar {
public:
    virtual ~Calendar() = default;
    // Whole seconds since 1970, truncated: a fraction of a second never counts.
    virtual std::int64_t unixSeconds() const = 0;
};

// The system clock, read afresh at every call: setting the clock changes the next frame.
const Calendar& systemCalendar();
