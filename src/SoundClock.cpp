#include "SoundClock.hpp"

#include <SFML/Audio/SoundBuffer.hpp>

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
    standsIn = false;
}

sf::Time SoundClock::playingOffset(const sf::Sound& sound) const
{
    if (!standsIn)
        return sound.getPlayingOffset();
    // Like a source that has played out, the stand-in reads 0 once the duration has passed.
    const sf::Time elapsed = sincePlay();
    return elapsed < bufferDuration(sound) ? elapsed : sf::Time::Zero;
}

sf::SoundSource::Status SoundClock::status(const sf::Sound& sound) const
{
    if (!standsIn)
        return sound.getStatus();
    return sincePlay() < bufferDuration(sound) ? sf::SoundSource::Playing : sf::SoundSource::Stopped;
}
