#pragma once

#include <cstdint>

// Where the information screen reads the date and time its countdown starts from. A live run
// reads the system clock on every frame; a capture reads the moment it started plus the show time
// of the frame it draws, so that a recording counts down as the show would have.
class Calendar {
public:
    virtual ~Calendar() = default;
    // Nanoseconds since the Unix epoch.
    virtual std::int64_t unixNanoseconds() const = 0;
};

// The system clock, read afresh at every call: setting the clock changes the next frame.
const Calendar& systemCalendar();
