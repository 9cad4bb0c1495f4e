#pragma once

#include "Calendar.hpp"
#include "TimeSource.hpp"
#include "UnixTime.hpp"

#include <cstdint>

// The capture's time: frame n shows show time n / fps, however long it took to draw. The clock
// holds the whole frame number and turns it into time only when read, so nothing adds up from
// frame to frame; read as sf::Time it is truncated to the microsecond, which keeps every
// threshold of whole microseconds (4 s of intro) at exactly the frame that reaches it.
class FrameClock final : public TimeSource {
public:
    explicit FrameClock(unsigned fps) : fps(fps) {}

    sf::Time now() const override;
    // The first sample of frame n at this sample rate: n * rate / fps, rounded down.
    std::int64_t firstSample(std::int64_t n, unsigned sampleRate) const;

    const unsigned fps;
    std::int64_t frame = 0;  // the frame being drawn, from 0
};

// The countdown's calendar in a capture: the moment the capture stands for, plus the show time of
// the frame being drawn.
class FrameCalendar final : public Calendar {
public:
    FrameCalendar(const FrameClock& clock, const UnixTime& start) : clock(clock), start(start) {}

    std::int64_t unixSeconds() const override;

private:
    const FrameClock& clock;
    const UnixTime start;
};
