#pragma once

#include <SFML/System/Clock.hpp>
#include <SFML/System/Time.hpp>

// Where the show's clocks read the time. A live run reads the wall clock; a capture reads the frame
// counter, so that the scenes cannot tell the two apart.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Time since some fixed moment of the run; it never goes back.
    virtual sf::Time now() const = 0;
};

// The wall clock, started when the program first asks for it.
class WallTime final : public TimeSource {
public:
    sf::Time now() const override { return clock.getElapsedTime(); }

private:
    sf::Clock clock;
};

// The one wall clock of a live run, shared by every sound clock.
const TimeSource& wallTime();
