#pragma once

#include "FrameClock.hpp"
#include "SoundClock.hpp"

#include <SFML/Audio/SoundBuffer.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The soundtrack of a capture, assembled frame by frame from the decoded tracks as a live run
// plays them. A track sounds from the first sample of the frame whose drawing started it to the
// first sample of the frame that stopped it, or to its own end, sample for sample; where no track
// sounds there is silence. So the intro is heard up to the handover frame's first sample and the
// main track from exactly there, and the two never overlap.
class Soundtrack {
public:
    explicit Soundtrack(const FrameClock& frames) : frames(frames) {}

    // A track to follow through its clock. The first track sets the rate and channel count; a
    // track that differs from it is refused with a reason.
    bool follow(const SoundClock& clock, const sf::SoundBuffer& buffer, std::string& error);
    // Called once the current frame is drawn: its samples, interleaved, replace those in samples.
    void samplesOfFrame(std::vector<sf::Int16>& samples);

    unsigned sampleRate = 0;
    unsigned channels = 0;

private:
    struct Track {
        const SoundClock* clock = nullptr;
        const sf::SoundBuffer* buffer = nullptr;
        bool sounding = false;
        sf::Time playedAt;           // the clock's last play(), to tell a restart
        std::int64_t startSample = 0;
        std::int64_t stopSample = -1;  // -1: not stopped
    };

    // Notes a play() or stop() the frame just made.
    void updateTrack(Track& track, std::int64_t frameStart);

    const FrameClock& frames;
    std::vector<Track> tracks;
};
