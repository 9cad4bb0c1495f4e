#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The arithmetic of the replay routine, as the packer prepares it and the sequencer (the model
// of what the routine writes) follows it: pitches in 1/256 semitone over a table of notes, the
// pulse width's program, the speeds of slides and glides.
namespace music {

// Notes of the frequency table: index 0 is C-0 (MIDI 12), the last one a semitone over C-8, so
// that every note up to C-8 can be bent up to a semitone.
constexpr int tableBaseNote = 12;
constexpr int tableNotes = 98;
constexpr int pitchUnit = 256;  // steps of a pitch per semitone

// The chip's 16-bit frequency value of each table note on the PAL machine (notes above what the
// chip can play are held at its highest value).
const std::array<std::uint16_t, tableNotes>& frequencyTable();

// The frequency value of a pitch (table index × 256 + fraction): the table note, and the way to
// the next one in proportion to the fraction, as the routine's 16 × 8-bit multiply takes it.
// Throws std::out_of_range for a pitch outside the table.
int frequencyOf(int pitch);

// The vibrato moves by `vibratoStep` a tick between -limit and +limit (turning there), so a
// cycle of `period` ticks swings `depth` semitones either way.
int vibratoLimit(double depth);
int vibratoStep(int limit, int period);

// Per tick: the value goes this far for `ticks` ticks and then lands exactly on the target.
int glideSpeed(int from, int to, int ticks);

// The pulse program: one entry per step.
//   add N S     for N ticks (1-127), the width moves S (-128..127) a tick
//   set W       this tick the width becomes W (0-4095)
//   jump I      go on at entry I (never itself a jump) in the same tick
struct PulseStep {
    enum class Kind { Add, Set, Jump } kind;
    int value = 0;  // S, W or I
    int ticks = 0;  // N, for an add
};
// The width runs from `start` by `speed` a tick, turning at `low` and `high` (clamped there);
// speed 0 holds it. The program follows the width's second tick on: the first is `start`.
std::vector<PulseStep> pulseProgram(int start, int speed, int low, int high);

// One voice's pulse width as the program moves it, a tick at a time.
struct PulseRunner {
    int width = 0;
    std::size_t entry = 0;
    int done = 0;  // ticks of the current add
    void step(const std::vector<PulseStep>& program);
};

// The routine's random numbers for the glitch's jumps: 8 bits, r = 5r + 17.
inline std::uint8_t nextRandom(std::uint8_t r)
{
    return static_cast<std::uint8_t>(r * 5 + 17);
}

}  // namespace music
