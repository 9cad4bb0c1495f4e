#pragma once

// A resonant 12 dB/octave state-variable filter with low, band and high pass outputs.
namespace music {

enum class FilterMode { Off, LowPass, BandPass, HighPass };

struct Filter {
    float low = 0.0f, band = 0.0f;  // the two integrators' states

    // Filters one sample. `resonance` 0-1: 0 is a gentle slope, near 1 it rings at the cutoff.
    float step(float input, FilterMode mode, float cutoffHz, float resonance);
};

}  // namespace music
