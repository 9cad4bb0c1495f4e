#pragma once

#include "Song.hpp"

#include <stdexcept>
#include <string>

// The song format, one statement a line; a word starting with '#' begins a comment:
//
//   tempo BPM       ticks N (player ticks per row)       frames N (the rendered track's length)
//   instrument NAME ... end   settings:
//       adsr A D S R                  the envelope's four nibbles, 0-15
//       wave STEP... [loop N]         one step per tick from the note on; a STEP is waveforms
//                                     joined by '&' (tri, saw, pulse, noise, ring, sync, test,
//                                     or off), then +N / -N semitones or @NOTE, a fixed pitch
//       pulse START [SPEED [LOW HIGH]] the 12-bit pulse width and its run, per tick
//       filter                        the voice goes through the chip's filter
//       hardrestart TICKS             gate off, AD/SR zero, this many ticks before each note
//       gate TICKS                    the gate closes this many ticks after the note
//       vibrato DELAY DEPTH PERIOD    ticks, semitones, ticks per cycle
//   pattern NAME ROWS ... end rows: ROW NOTE INSTRUMENT [COMMAND VALUES]..., ROW === (gate off)
//                             [COMMANDS] or ROW ... COMMAND VALUES...; voice commands: arp X Y,
//                             slide TICKS, vib DEPTH PERIOD, jump RANGE, pw WIDTH; chip
//                             commands: cutoff VALUE [TICKS], res R, mode BANDS, vol V [TICKS]
//   voice 1|2|3 ENTRY...      a voice's order list; ENTRY: PATTERN[+T|-T][*N]
//   chip ENTRY...             the order list of the filter and the volume
// Lines for the same voice or for the chip add up.
namespace music {

// A fault in a song file; what() reads "FILE:LINE: problem".
struct SongError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a song file. Throws SongError at the first fault.
Song readSong(const std::string& path);
// Reads song text; `name` stands for the file in messages.
Song parseSong(const std::string& text, const std::string& name);

// MIDI number of a tracker note name such as "C-4", "F#2" or "Bb3" (C-4 = 60); -1 if it is none.
int noteNumber(const std::string& name);

// The filter's pass-band bits of $D418 for "lp", "bp", "hp", "off" or a '+' join such as
// "lp+hp"; -1 if the word is none of these.
int filterBands(const std::string& word);

// Rows the song lasts: enough to cover its frames.
long songRows(const Song& song);

}  // namespace music
