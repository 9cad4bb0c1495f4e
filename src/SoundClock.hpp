#pragma once

#include "TimeSource.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/System/Time.hpp>

// The position and status of one sound, as the show reads them.
//
// With a working audio device this is the sound's own playing offset and status: the music stays
// the only clock. The time source stands in for the device whenever the device lets a started
// sound go before its end without the show having stopped it:
// - no device at all: a started sound stays Stopped at offset 0, so the source runs from play();
// - a device lost mid-track, or a frame loop stalled while the mixer played the track out: the
//   source runs on from the last offset the device reported, from the source's time when the
//   device first reported it (read just after a stall, before the mixer has moved on, the device
//   still reports the offset from before the stall).
// While it stands in, the sound counts as Playing until its buffer's duration has passed, then as
// played to its end (Stopped, at its full duration), so a stalled show moves on at once instead of
// falling back to offset 0. A driven clock (the capture's, and a live show's once it knows that no
// device plays) never hands the sound to the device: its time source alone plays it, from the
// first play() on.
//
// A clock that has not started its sound, or whose sound the show has stopped, answers offset 0
// and Stopped without asking OpenAL, which reports an error for every question without a device.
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

    // Reading the clock also notes what the device said, for the stand-in to go on from.
    sf::Time playingOffset(const sf::Sound& sound) const;
    sf::SoundSource::Status status(const sf::Sound& sound) const;

    const TimeSource* source;  // the wall clock live, the frame counter in a capture
    Mode mode;
    bool started = false;           // true from play() until the show stops the sound
    mutable bool standsIn = false;  // true while the time source replaces a sound no device plays
    sf::Time playedAt;              // the source's time at the last play()
    mutable sf::Time lastOffset;    // the last offset the device reported (0 at play())
    mutable sf::Time lastReadAt;    // the source's time when the device first reported it

private:
    // Asks the device for its status and, unless Stopped, its offset, and notes the report;
    // switches to the stand-in if the device let the sound go by itself.
    sf::SoundSource::Status follow(const sf::Sound& sound, sf::Time& offset) const;
    // Notes an offset the device reported, for the stand-in to go on from.
    void note(sf::Time offset) const;
    // The stand-in's offset: on from the last report, held at the end once the duration is over.
    sf::Time standInOffset(const sf::Sound& sound) const;
};
