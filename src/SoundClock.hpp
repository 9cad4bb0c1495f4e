#pragma once

#include <SFML/Audio/Sound.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Time.hpp>

// The position and status of one sound, as the show reads them.
//
// With a working audio device this is the sound's own playing offset and status: the music stays
// the only clock. When OpenAL could open no device, a started sound stays Stopped at offset 0 and
// the show would freeze on its first letter; then a wall clock started at play() stands in for the
// offset, and the sound counts as Playing until its buffer's duration has passed, Stopped after.
struct SoundClock {
    // Starts the sound and, if it is not Playing right afterwards, the wall clock in its place.
    void play(sf::Sound& sound);
    // Stops the sound and drops the stand-in: a stopped sound reads offset 0.
    void stop(sf::Sound& sound);

    sf::Time playingOffset(const sf::Sound& sound) const;
    sf::SoundSource::Status status(const sf::Sound& sound) const;

    bool standsIn = false;   // true while the wall clock replaces a sound no device plays
    sf::Clock wallClock;     // restarted at each play()
};
