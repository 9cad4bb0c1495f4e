#pragma once

#include "SidChip.hpp"
#include "Song.hpp"

#include <vector>

// The model of the replay routine: plays a song tick by tick into the chip's register values,
// one frame of all 25 registers per player tick, the values the routine writes in that tick
// from the packed song. The tests hold the routine, run in the emulator, to these frames.
namespace music {

struct RegisterFrames {
    int timerCycles = 0;       // CPU cycles between player ticks, for the CIA timer
    std::vector<Frame> ticks;  // one frame per tick, from the song's first row to its end
};

// CPU cycles per player tick: a row of the song (a sixteenth) is exactly ticksPerRow ticks, and
// the timer's whole cycles keep the rows within a millisecond of the beat over the song.
int timerCycles(const Song& song);

// Throws std::out_of_range when a note leaves the routine's frequency table.
RegisterFrames sequence(const Song& song);

// The random generator's start in each voice (the glitch's jumps).
constexpr std::uint8_t randomSeeds[voiceCount] = {0x35, 0x6A, 0x9F};

}  // namespace music
