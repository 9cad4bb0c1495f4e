#include "FrameClock.hpp"

namespace {

constexpr std::int64_t microsecondsPerSecond = 1000000;
constexpr std::int64_t nanosecondsPerSecond = 1000000000;

}  // namespace

sf::Time FrameClock::now() const
{
    return sf::microseconds(frame * microsecondsPerSecond / fps);
}

std::int64_t FrameClock::firstSample(std::int64_t n, unsigned sampleRate) const
{
    return n * sampleRate / fps;
}

std::int64_t FrameCalendar::unixSeconds() const
{
    // Whole seconds of show time first, so that an hour-long capture stays far from overflow.
    const std::int64_t showSeconds = clock.frame / clock.fps;
    const std::int64_t intoSecond = (clock.frame % clock.fps) * nanosecondsPerSecond / clock.fps;
    return start.seconds + showSeconds + (start.nanoseconds + intoSecond) / nanosecondsPerSecond;
}
