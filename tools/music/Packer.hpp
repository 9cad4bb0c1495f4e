#pragma once

#include "Song.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Packs a song into the replay routine's data: the timer, the row count, an order list per
// voice and one for the chip, the patterns as bytes, the instruments and their wave and pulse
// tables. The routine reads it all at play time.
//
// A pattern is a run of rows, each ended by its note byte:
//   $00-$5F NOTE INSTRUMENT   a note (table index, before the order list's transposition)
//   $60                       gate off        $61   no note (the row's commands only)
//   $80+N                     N + 1 rows with nothing
//   $70                       the pattern's end
// and before the note byte the row's commands, each a byte and its values:
//   $62 X Y  arpeggio          $63 T  slide over T ticks     $64 LIMIT STEP (16-bit each) vibrato
//   $65 M R  jumps of up to R semitones (M = 2R + 1)        $66 WIDTH (16-bit) pulse width
//   $67 CUTOFF (16-bit, 1/32 steps) TICKS   $68 RESONANCE × 16   $69 BANDS   $6A VOLUME × 16 TICKS
// An order list holds PATTERN TRANSPOSE pairs and ends with $FF.
namespace music {

struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace packed {
constexpr std::uint8_t noteOff = 0x60, noNote = 0x61, arpeggio = 0x62, slide = 0x63, vibrato = 0x64,
                       jump = 0x65, width = 0x66, cutoff = 0x67, resonance = 0x68, mode = 0x69,
                       volume = 0x6A, patternEnd = 0x70, rest = 0x80, orderEnd = 0xFF;
constexpr int instrumentSize = 16;
// An instrument's bytes.
enum Field {
    attackDecay,
    sustainRelease,
    waveStart,
    pulseProgram,
    pulseStartLow,
    pulseStartHigh,
    flags,
    hardRestart,
    gateTicks,
    vibratoDelay,
    vibratoLimitLow,
    vibratoLimitHigh,
    vibratoStepLow,
    vibratoStepHigh
};
constexpr std::uint8_t filteredFlag = 0x01;
constexpr std::uint8_t noPulse = 0xFF;
constexpr std::uint8_t waveJump =
    0x01;  // a wave step's waveform byte: go on at the step in its note byte
constexpr std::uint8_t fixedNote = 0x80;  // a wave step's note byte: a table note, not an offset
constexpr std::uint8_t pulseSet = 0x80, pulseJump = 0xFF;
constexpr int tracks = voiceCount + 1;  // the chip's order list is the last
}  // namespace packed

struct PackedSong {
    int timerLatch = 0;
    int ticksPerRow = 0;
    int rows = 0;
    std::vector<std::uint8_t> orders[packed::tracks];
    std::vector<std::vector<std::uint8_t>> patterns;
    std::vector<std::array<std::uint8_t, packed::instrumentSize>> instruments;
    std::vector<std::uint8_t> waveForms, waveNotes;
    std::vector<std::uint8_t> pulseA, pulseB;
    std::size_t bytes() const;  // what the data takes in the tune
};

// Throws PackError for what the routine cannot play (too many rows, notes or table entries, a
// hard restart longer than the fetch ahead allows).
PackedSong pack(const Song& song);

// The data as ACME source, every label starting with `label`; the routine finds the song at
// `label` itself.
std::string assemblerSource(const PackedSong& song, const std::string& label);

}  // namespace music
