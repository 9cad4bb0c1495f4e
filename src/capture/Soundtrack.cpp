#include "Soundtrack.hpp"

#include <algorithm>
#include <limits>

bool Soundtrack::follow(const SoundClock& clock, const sf::SoundBuffer& buffer, std::string& error)
{
    if (tracks.empty()) {
        sampleRate = buffer.getSampleRate();
        channels = buffer.getChannelCount();
    } else if (buffer.getSampleRate() != sampleRate || buffer.getChannelCount() != channels) {
        error = "the tracks differ in sample rate or channels: " + std::to_string(buffer.getSampleRate()) +
                " Hz x " + std::to_string(buffer.getChannelCount()) + " against " +
                std::to_string(sampleRate) + " Hz x " + std::to_string(channels);
        return false;
    }
    Track track;
    track.clock = &clock;
    track.buffer = &buffer;
    tracks.push_back(track);
    return true;
}

void Soundtrack::updateTrack(Track& track, std::int64_t frameStart)
{
    const bool playing = track.clock->started;  // from play() until the show stops it
    if (playing && (!track.sounding || track.clock->playedAt != track.playedAt)) {
        track.startSample = frameStart;
        track.stopSample = -1;
        track.playedAt = track.clock->playedAt;
    } else if (!playing && track.sounding) {
        track.stopSample = frameStart;
    }
    track.sounding = playing;
}

void Soundtrack::samplesOfFrame(std::vector<sf::Int16>& samples)
{
    const std::int64_t first = frames.firstSample(frames.frame, sampleRate);
    const std::int64_t end = frames.firstSample(frames.frame + 1, sampleRate);
    for (Track& track : tracks)
        updateTrack(track, first);

    samples.assign(static_cast<std::size_t>(end - first) * channels, 0);
    for (const Track& track : tracks) {
        if (track.stopSample < 0 && !track.sounding)
            continue;  // never started
        const std::int64_t stop = track.stopSample < 0 ? std::numeric_limits<std::int64_t>::max() : track.stopSample;
        const std::int64_t trackFrames = static_cast<std::int64_t>(track.buffer->getSampleCount() / channels);
        const std::int64_t from = std::max(first, track.startSample);
        const std::int64_t to = std::min({end, stop, track.startSample + trackFrames});
        const sf::Int16* source = track.buffer->getSamples();
        for (std::int64_t s = from; s < to; ++s) {
            for (unsigned c = 0; c < channels; ++c) {
                sf::Int16& out = samples[static_cast<std::size_t>(s - first) * channels + c];
                const int mixed = out + source[static_cast<std::size_t>(s - track.startSample) * channels + c];
                out = static_cast<sf::Int16>(std::clamp(mixed, -32768, 32767));
            }
        }
    }
}
