#include "FrameClock.hpp"

namespace {

constexpr std::int64_t microsecondsPerSecond = 1000000;
constexpr std::int64_t nanosecondsPerSecond = 1000000000;

}  // namespace

sf::Time FrameClock::now() const
{
    return sf::microseconds(frame * microsecondsPerSecond / fps);
}

std::int64_t FrameClock::nanoseconds() const
{
    return frame * nanosecondsPerSecond / fps;
}

std::int64_t FrameClock::firstSample(std::int64_t n, unsigned sampleRate) const
{
    return n * sampleRate / fps;
}
