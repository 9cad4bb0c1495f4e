#pragma once

#include "Sequencer.hpp"

#include <cstdint>
#include <vector>

// The register frames as the replay routine reads them. A stream starts with the CIA timer's
// latch value (low byte first), then holds one record per tick that changes something:
//   REGISTER VALUE ...   pairs, REGISTER 0-24 of $D400, in the chip's write order
//   $80 + N              the record ends; N more ticks (0-126) change nothing
//   $FF                  the tune is over; the routine stays here
namespace music {

constexpr std::uint8_t recordEnd  = 0x80;
constexpr int          maxIdle    = 126;
constexpr std::uint8_t streamEnd  = 0xFF;

// The stream opens with a lead-in: the first tick sets the song's first mode and volume and
// the chip then rests, so that the emulator's power-on thump and the volume's step have died
// away before the song's first tick. The renderer skips the lead-in.
constexpr double leadInSeconds = 0.75;
int leadInTicks(int timerCycles);

// The CIA timer counts from its latch down to zero and on the cycle after reloads: a period of
// latch + 1 cycles.
inline int timerLatch(int cycles) { return cycles - 1; }

std::vector<std::uint8_t> encodeStream(const RegisterFrames& frames);

// Reads a stream back into the song's frames, as the routine plays them after the lead-in (the
// chip starts all zero).
RegisterFrames decodeStream(const std::vector<std::uint8_t>& stream);

}  // namespace music
