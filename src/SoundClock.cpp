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
    // Timed from when the device first reported this offset: a report read right after a stall,
    // before the mixer has moved on, is the one from before the stall.
    if (offset != lastOffset) {
        lastOffset = offset;
        lastReadAt = source->now();
    }
    return deviceStatus;
}

sf::Time SoundClock::standInOffset(const sf::Sound& sound) const
{
    return std::min(lastOffset + (source->now() - lastReadAt), bufferDuration(sound));
}

sf::Time SoundClock::playingOffset(const sf::Sound& sound) const
{
    if (!started)
        return sf::Time::Zero;
    sf::Time deviceOffset;
    if (!standsIn)
        follow(sound, deviceOffset);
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
