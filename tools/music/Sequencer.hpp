#pragma once

#include "Song.hpp"

#include <vector>

// Plays a song through the voices into a stereo mix of exactly the song's length.
namespace music {

// First sample of row `row` at `tempo` bpm and `rowsPerBeat` rows per beat: the nearest sample to
// the exact time, computed in whole numbers, so that no row ever drifts from the beat.
long rowStart(long row, int tempo, int rowsPerBeat);

struct StereoMix {
    std::vector<float> left, right;  // one value per sample frame, full scale at +-1
};

StereoMix renderSong(const Song& song);

}  // namespace music
