#pragma once

#include "Song.hpp"

#include <stdexcept>
#include <string>

// The song format, one statement a line; a word starting with '#' begins a comment:
//
//   tempo BPM                 frames N (exact length)          gain G (mix level)
//   instrument NAME ... end   settings: adsr A D S R | wave STEP... [loop N] | speed TICKS |
//                             pulse WIDTH [SWEEP [MIN MAX]] | filter lp|bp|hp FROM TO TICKS RES |
//                             vibrato DELAY DEPTH RATE | sync FROM TO TICKS | ring RATIO |
//                             hold TICKS | gap TICKS | volume V | pan P
//                             a STEP is tri, saw, pulse, noise or off, then +N / -N semitones
//                             or @NOTE for a fixed pitch, one step per tick
//   pattern NAME ROWS ... end rows: ROW NOTE INSTRUMENT [COMMAND VALUES]..., ROW === (gate off)
//                             or ROW ... COMMAND VALUES...; commands: vol, vib, arp, slide,
//                             jump, cut, pan, and on the master track crush, stutter, clean,
//                             level
//   track NAME ENTRY...       ENTRY: PATTERN[+T|-T][*N], transposed T semitones, repeated N times
//   master ENTRY...           the mix commands' track
//   echo NAME SOURCE ROWS VOLUME PAN   SOURCE's order list again, ROWS later, softer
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

}  // namespace music
