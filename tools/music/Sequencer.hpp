#pragma once

#include "SidChip.hpp"
#include "Song.hpp"

#include <vector>

// Plays a song tick by tick into the chip's register values: one frame of all 25 registers per
// player tick, the registers the replay routine writes.
namespace music {

struct RegisterFrames {
    int timerCycles = 0;        // CPU cycles between player ticks, for the CIA timer
    std::vector<Frame> ticks;   // one frame per tick, from the song's first row to its end
};

// CPU cycles per player tick: a row of the song (a sixteenth) is exactly ticksPerRow ticks, and
// the timer's whole cycles keep the rows within a millisecond of the beat over the song.
int timerCycles(const Song& song);

RegisterFrames sequence(const Song& song);

// The chip's 16-bit frequency value for a (fractional) MIDI note on the PAL machine.
int frequencyValue(double note);

}  // namespace music
