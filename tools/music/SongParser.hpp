#pragma once

#include "Song.hpp"

#include <stdexcept>
#include <string>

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
