#pragma once

#include <cstdint>

// One voice's tone source: triangle, sawtooth, pulse and noise as on the chip, with hard sync and
// ring modulation, band-limited by PolyBLEP corrections on every jump of the wave.
namespace music {

enum class Wave { Triangle, Saw, Pulse, Noise, Silent };

// The chip's 23-bit noise shift register: feedback from bits 22 and 17, eight output bits.
struct NoiseRegister {
    static constexpr std::uint32_t seed = 0x7FFFF8;  // the register's value after a chip reset
    std::uint32_t bits = seed;

    void clock() { bits = ((bits << 1) | (((bits >> 22) ^ (bits >> 17)) & 1u)) & 0x7FFFFFu; }
    // The eight bits the chip feeds to its waveform output, 0-255.
    int output() const;
};

struct OscillatorSettings {
    Wave   wave      = Wave::Pulse;
    double frequency = 440.0;  // Hz of the note: the pitch heard, and the sync master's rate
    float  width     = 0.5f;   // pulse width, 0-1 of the period
    double syncRatio = 0.0;    // > 0: the heard wave runs this many times faster and restarts each period
    double ringRatio = 0.0;    // > 0: the output flips sign with a square this many times the note
};

struct Oscillator {
    double masterPhase = 0.0;  // 0-1, at the note's frequency
    double wavePhase   = 0.0;  // 0-1, the heard wave (equals the master's rate without sync)
    double ringPhase   = 0.0;  // 0-1, the ring modulator's square
    double noisePhase  = 0.0;  // 0-1, the noise clock at 16 x the note's frequency
    NoiseRegister noise;
    float noiseValue = 0.0f;
    float held = 0.0f;  // the previous sample, still open for the corrections of the next jump
    Wave  lastWave = Wave::Silent;  // the waveform of the previous sample
    float lastWidth = 0.5f;
    int   fadeLeft = 0;             // samples of crossfade left from `fadeWave` to the new wave
    Wave  fadeWave = Wave::Silent;
    float fadeWidth = 0.5f;

    // Advances one sample. The band-limited output is one sample late, so that a jump can be
    // smoothed on both of its sides.
    float step(const OscillatorSettings& settings);
};

}  // namespace music
