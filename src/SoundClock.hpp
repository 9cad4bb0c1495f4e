#pragma once

#include "TimeSource.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/System/Time.hpp>

// The position and status of one sound, as the show reads them.
//
// With a working audio device this is the sound's own playing offset and status: the music stays
// the only clock. When OpenAL could open no device, a started sound stays Stopped at offset 0 and
// the show would freeze on its first letter; then the time source, read from play() on, stands in
// for the offset, and the sound counts as Playing until its buffer's duration has passed, Stopped
// after. A driven clock (the capture's) never hands the sound to the device: its time source alone
// plays it, from the first play() on.
struct SoundClock {
    enum class Mode { Device, Driven };

    explicit SoundClock(const TimeSource& source = wallTime(), Mode mode = Mode::Device)
        : source(&source), mode(mode)
    {
    }

    // Starts the sound and, if it is not Playing right afterwards, the time source in its place.
    void play(sf::Sound& sound);
    // Stops the sound and drops the stand-in: a stopped sound reads offset 0.
    void stop(sf::Sound& sound);

    sf::Time playingOffset(const sf::Sound& sound) const;
    sf::SoundSource::Status status(const sf::Sound& sound) const;

    // Time since the last play(), read from the time source.
    sf::Time sincePlay() const { return source->now() - playedAt; }

    const TimeSource* source;  // the wall clock live, the frame counter in a capture
    Mode mode;
    bool standsIn = false;     // true while the time source replaces a sound no device plays
    sf::Time playedAt;         // the source's time at the last play()
};
