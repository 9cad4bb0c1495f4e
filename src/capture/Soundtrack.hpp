#pragma once

#include <SFML/Audio/SoundBuffer.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The show's timeline in frames, as the tracks and the frame rate fix it before the first frame:
// time comes from the frame count alone, so the soundtrack can be made before anything is drawn.
// The capture checks as it goes that the show keeps to it.
struct TimelinePlan {
    std::int64_t handoverFrame = 0;  // the first frame at 4 s of the intro: the main track starts
    std::int64_t informationFrame = 0;  // the frame that finds the main track played out
    std::int64_t frames = 0;            // every frame recorded: up to that one, then the hold
};

TimelinePlan planTimeline(unsigned fps, const sf::SoundBuffer& music, std::int64_t holdFrames);

// The recording's sound as a live run plays it, interleaved: the intro from the first frame up to
// the handover frame's first sample, the main track from exactly there to its end, then silence
// to the first sample after the last frame. The tracks never overlap.
std::vector<sf::Int16> soundtrackSamples(const sf::SoundBuffer& intro, const sf::SoundBuffer& music,
                                         const TimelinePlan& plan, unsigned fps);

// Writes them to file as raw 16-bit little-endian samples; false with the reason if the tracks
// differ in rate or channels or the file cannot be written whole.
bool writeSoundtrack(const std::string& file, const sf::SoundBuffer& intro,
                     const sf::SoundBuffer& music, const TimelinePlan& plan, unsigned fps,
                     std::string& error);
