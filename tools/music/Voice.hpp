#pragma once

#include "Instrument.hpp"

#include <cstdint>

// One channel of the player: the state of the note it plays, advanced sample by sample.
namespace music {

// What a pattern row asks of a voice besides its note; each field is kept until changed.
struct VoiceControls {
    float volume       = 1.0f;  // channel volume, 0-1
    float vibratoDepth = 0.0f;  // extra vibrato in semitones, on top of the instrument's
    float vibratoRate  = 5.0f;  // Hz of the extra vibrato
    int   jumpRange    = 0;     // > 0: a random jump of up to this many semitones every tick
    float cutoffScale  = 1.0f;  // factor on the instrument's filter cutoffs
    bool  panSet       = false; // true: `pan` replaces the instrument's place in the stereo field
    float pan          = 0.0f;
};

struct Voice {
    const Instrument* instrument = nullptr;
    Oscillator oscillator;
    Envelope envelope;
    Filter filter;
    VoiceControls controls;
    float trackVolume = 1.0f;  // the track's own level (an echo's), on top of the channel volume
    float volume      = 1.0f;  // the channel volume heard, gliding towards controls.volume

    double pitch      = 60.0;  // semitones (MIDI numbering) of the played note
    double slideFrom  = 60.0;  // pitch a slide starts from
    int    slideTicks = 0;     // ticks the current slide lasts; 0 is no slide
    int    arp[3]     = {0, 0, 0};
    int    arpCount   = 1;     // 1: no arpeggio; 3: cycles 0, x, y on the ticks

    long  sampleInNote = 0;  // samples since the last note start
    int   tick         = 0;  // player ticks since the last note start
    int   waveStep     = 0;
    float width        = 0.5f;
    float widthSweep   = 0.0f;  // signed per-tick change, flips at the limits
    double vibratoPhase = 0.0;  // 0-1, runs freely so rate changes do not jump
    int   jumpOffset   = 0;
    std::uint32_t random = 1;   // the voice's own fixed-seed generator for pitch jumps
    bool  gate         = false;

    explicit Voice(std::uint32_t seed) : random(seed) {}

    // Starts a note. With `slide` > 0 ticks the pitch glides from the last note instead, and
    // the envelope and tables run on (legato).
    void noteOn(const Instrument& played, int note, int slide);
    void noteOff();
    void setArpeggio(int first, int second);

    // Adds `count` samples of this voice to the two channels.
    void render(float* left, float* right, long count);

private:
    void startTick();
    float nextSample();
};

}  // namespace music
