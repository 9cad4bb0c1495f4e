#pragma once

// The fixed numbers of the chip model: output rate, the 50 Hz player tick and the envelope rate
// table. Every other unit of the synth is built on these.
namespace music {

constexpr int    sampleRate  = 44100;  // output samples per second and channel
constexpr int    tickSamples = 882;    // samples per player tick: 44100 / 50 Hz
constexpr int    envelopeMax = 255;    // the envelope counter's top; sustain levels are 0x11 steps
// The chip's output stage rolls the top end off: nothing it played was brighter than this.
constexpr float  outputCutoffHz = 12500.0f;

// Attack times in milliseconds for the 16 rate settings: the counter climbs 0 to 255 linearly.
constexpr float attackMs[16] = {2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000};
// Decay and release times in milliseconds from full level to zero: three times the attack, as the
// counter slows down on its way down (see Envelope.cpp).
constexpr float releaseMs[16] = {6, 24, 48, 72, 114, 168, 204, 240, 300, 750, 1500, 2400, 3000, 9000, 15000, 24000};

}  // namespace music
