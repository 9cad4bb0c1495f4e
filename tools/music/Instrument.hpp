#pragma once

#include "Envelope.hpp"
#include "Filter.hpp"
#include "Oscillator.hpp"

#include <string>
#include <vector>

// An instrument as a tracker of the chip's scene defines it: an envelope, a wave table stepped
// on the 50 Hz player tick, a pulse-width sweep, a filter sweep, vibrato, sync and ring.
namespace music {

// One step of a wave table: the waveform and its pitch, relative to the played note or fixed.
struct WaveStep {
    Wave wave       = Wave::Pulse;
    int  semitones  = 0;      // added to the played note when the step is relative
    bool fixedPitch = false;  // true: plays `note` whatever was played (drums)
    int  note       = 60;     // MIDI note number of a fixed step
};

struct Instrument {
    std::string name;
    EnvelopeShape envelope;
    std::vector<WaveStep> waveTable{WaveStep{}};
    int waveLoop  = -1;  // step to go on with after the last one; -1 stays on the last
    int waveSpeed = 1;   // ticks per wave-table step

    float pulseWidth = 0.5f;   // start width of the pulse, 0-1
    float pulseSweep = 0.0f;   // width change per tick, bouncing between the two limits
    float pulseMin   = 0.1f;
    float pulseMax   = 0.9f;

    FilterMode filterMode = FilterMode::Off;
    float cutoffFrom  = 18000.0f;  // Hz at the note's start
    float cutoffTo    = 18000.0f;  // Hz reached after `cutoffTicks`, on an exponential glide
    int   cutoffTicks = 0;
    float resonance   = 0.0f;      // 0-1

    int   vibratoDelay = 0;     // ticks before the vibrato sets in
    float vibratoDepth = 0.0f;  // semitones either way
    float vibratoRate  = 5.0f;  // Hz

    double syncFrom  = 0.0;  // > 0: hard sync on; ratio of the heard wave to the note at the start
    double syncTo    = 0.0;  // ratio reached after `syncTicks`, on a straight line
    int    syncTicks = 0;
    double ringRatio = 0.0;  // > 0: ring modulation by a square at this ratio to the note

    int   holdTicks = 0;     // > 0: the gate closes by itself after this many ticks
    int   gapTicks  = 0;     // > 0: the gate closes this many ticks before the track's next note,
                             // so that every note starts from a fresh attack and bites
    float volume    = 1.0f;  // 0-1
    float pan       = 0.0f;  // -1 left to 1 right
};

}  // namespace music
