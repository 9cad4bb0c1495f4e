#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Renders a subtune of a PSID file with the reSIDfp emulation of libsidplayfp, the way every
// committed track is made: the chip of the header's model forced, the PAL machine forced,
// a fixed power-on delay and the emulator's resampling filter, 16-bit mono at 44,100 Hz.
namespace music {

constexpr int allVoices = -1;

struct SidRender {
    std::vector<std::int16_t> samples;   // mono
    std::string name, author, released;  // the header's texts
    long startSample = 0;                // the song's first sound, from the player's start
    std::string library;                 // the engine that rendered it, with its version
};

// `subtune` counts from 1; `soloVoice` 0-2 mutes the other two voices in the emulator.
// Returns false with `error` set if the engine refuses the tune or falls short of `frames`.
bool renderSubtune(const std::vector<std::uint8_t>& psid, unsigned subtune, long frames,
                   int soloVoice, SidRender& out, std::string& error);

}  // namespace music
