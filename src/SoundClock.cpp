#include "SoundClock.hpp"

#include <SFML/Audio/SoundBuffer.hpp>

#include <algorithm>

namespace {

sf::Time bufferDuration(const sf::Sound& sound)
{
    const sf::SoundBuffer* buffer = sound.getBuffer();
    return buffer ? buffer->getDuration() : sf::Time::Zero;
}

}  // namespace

void SoundClock::play(sf::Sound& sound)
{
    playedAt = source->now();
    lastOffset = sf::Time::Zero;
    lastReadAt = playedAt;
    started = true;
    if (mode == Mode::Driven) {
        standsIn = true;
        return;
    }
    sound.play();
    standsIn = sound.getStatus() != sf::SoundSource::Playing;
}

void SoundClock::stop(sf::Sound& sound)
{
    if (mode == Mode::Device)
        sound.stop();
    started = false;
    standsIn = false;
}

sf::SoundSource::Status SoundClock::follow(const sf::Sound& sound, sf::Time& offset) const
{
    const sf::SoundSource::Status deviceStatus = sound.getStatus();
    if (deviceStatus == sf::SoundSource::Stopped) {
        // Not stopped by the show: the device is gone, or it played the track out while the frame
        // loop was held up. Either way the track goes on, or ends, on the time source.
        standsIn = true;
        return deviceStatus;
    }
    offset = sound.getPlayingOffset();
    note(offset);
    return deviceStatus;
}

// Timed from when the device first reported this offset: a report read right after a stall,
// before the mixer has moved on, is the one from before the stall.
void SoundClock::note(sf::Time offset) const
{
    if (offset != lastOffset) {
        lastOffset = offset;
        lastReadAt = source->now();
    }
}

sf::Time SoundClock::standInOffset(const sf::Sound& sound) const
{
    return std::min(lastOffset + (source->now() - lastReadAt), bufferDuration(sound));
}

// The beat clock reads this hundreds of times a frame, each read a fresh one: while the sound plays
// it asks the device one question, not two. A sound the device has let go reads offset 0, so the
// status is asked only then (and in the instant after play(), before the mixer has moved on).
sf::Time SoundClock::playingOffset(const sf::Sound& sound) const
{
    if (!started)
        return sf::Time::Zero;
    sf::Time deviceOffset;
    if (!standsIn) {
        deviceOffset = sound.getPlayingOffset();
        if (deviceOffset != sf::Time::Zero)
            note(deviceOffset);
        else
            follow(sound, deviceOffset);
    }
    return standsIn ? standInOffset(sound) : deviceOffset;
}

sf::SoundSource::Status SoundClock::status(const sf::Sound& sound) const
{
    if (!started)
        return sf::SoundSource::Stopped;
    if (!standsIn) {
        sf::Time deviceOffset;
        const sf::SoundSource::Status deviceStatus = follow(sound, deviceOffset);
        if (!standsIn)
            return deviceStatus;
    }
    return standInOffset(sound) < bufferDuration(sound) ? sf::SoundSource::Playing
                                                        : sf::SoundSource::Stopped;
}
