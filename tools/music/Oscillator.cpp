#include "Oscillator.hpp"

#include "ChipConstants.hpp"

#include <cmath>

namespace music {
namespace {

constexpr double noiseClockFactor = 16.0;  // the noise register steps at 16 x the voice frequency
constexpr int    maxJumps         = 6;     // jumps within one sample: wave edges, sync, ring flip
constexpr int    switchFade       = 220;   // samples (5 ms) of crossfade when the waveform changes

// A jump of the naive wave within the last sample: its height and how long ago, in samples.
struct Jump {
    float height;
    float age;  // 0-1 samples between the jump and the end of the sample
};

struct Jumps {
    Jump list[maxJumps];
    int count = 0;
    void add(float height, double age)
    {
        if (count < maxJumps) list[count++] = {height, static_cast<float>(age)};
    }
};

float naiveWave(Wave wave, double phase, float width, float noiseValue)
{
    switch (wave) {
    case Wave::Triangle: return static_cast<float>(2.0 * std::fabs(2.0 * phase - 1.0) - 1.0);
    case Wave::Saw:      return static_cast<float>(2.0 * phase - 1.0);
    // Less its mean, so that a narrow pulse carries no offset that would thump at note starts.
    case Wave::Pulse:    return (phase < width ? 1.0f : -1.0f) - (2.0f * width - 1.0f);
    case Wave::Noise:    return noiseValue;
    case Wave::Silent:   return 0.0f;
    }
    return 0.0f;
}

// Records the wave's own edges passed while its phase ran from `from` to `to` (to < from + 1,
// possibly past 1), `tailAge` samples before the end of the sample.
void addEdges(Wave wave, float width, double from, double to, double rate, double tailAge, Jumps& jumps)
{
    if (rate <= 0.0) return;
    const auto cross = [&](double edge, float height) {
        for (double e = edge; e <= to; e += 1.0)
            if (e > from) jumps.add(height, tailAge + (to - e) / rate);
    };
    if (wave == Wave::Saw) cross(1.0, -2.0f);
    if (wave == Wave::Pulse) {
        cross(width, -2.0f);
        cross(1.0, 2.0f);
    }
}

}  // namespace

int NoiseRegister::output() const
{
    static constexpr int taps[8] = {22, 20, 16, 13, 11, 7, 4, 2};
    int value = 0;
    for (int tap : taps) value = (value << 1) | static_cast<int>((bits >> tap) & 1u);
    return value;
}

float Oscillator::step(const OscillatorSettings& s)
{
    const double masterRate = s.frequency / sampleRate;
    const double waveRate = s.syncRatio > 0.0 ? masterRate * s.syncRatio : masterRate;
    Jumps jumps;

    // Noise: clock the register at 16 x the note; the value holds between clocks.
    noisePhase += masterRate * noiseClockFactor;
    while (noisePhase >= 1.0) {
        noisePhase -= 1.0;
        noise.clock();
        noiseValue = (noise.output() - 127.5f) / 127.5f;
    }

    const double masterEnd = masterPhase + masterRate;
    double waveEnd = wavePhase + waveRate;
    if (s.syncRatio > 0.0 && masterEnd >= 1.0) {
        // The master wrapped `age` samples ago: the heard wave restarts from phase 0 there.
        const double age = (masterEnd - 1.0) / masterRate;
        const double atReset = waveEnd - waveRate * age;
        addEdges(s.wave, s.width, wavePhase, atReset, waveRate, age, jumps);
        const double before = atReset - std::floor(atReset);
        jumps.add(naiveWave(s.wave, 0.0, s.width, noiseValue) - naiveWave(s.wave, before, s.width, noiseValue),
                  age);
        waveEnd = waveRate * age;
    } else {
        addEdges(s.wave, s.width, wavePhase, waveEnd, waveRate, 0.0, jumps);
    }
    masterPhase = masterEnd - std::floor(masterEnd);
    wavePhase = waveEnd - std::floor(waveEnd);

    float value = naiveWave(s.wave, wavePhase, s.width, noiseValue);
    // A new waveform (a wave-table step, another instrument) fades in over 5 ms instead of
    // jumping, so that a sounding voice does not click when its sound changes.
    if (s.wave != lastWave) {
        fadeWave = lastWave;
        fadeWidth = lastWidth;
        fadeLeft = switchFade;
        lastWave = s.wave;
    }
    lastWidth = s.width;
    if (fadeLeft > 0) {
        const float old = fadeLeft / static_cast<float>(switchFade);
        value += (naiveWave(fadeWave, wavePhase, fadeWidth, noiseValue) - value) * old;
        --fadeLeft;
    }
    if (s.ringRatio > 0.0) {
        const float signBefore = ringPhase < 0.5 ? 1.0f : -1.0f;
        const double ringRate = masterRate * s.ringRatio;
        const double ringEnd = ringPhase + ringRate;
        ringPhase = ringEnd - std::floor(ringEnd);
        const float signAfter = ringPhase < 0.5 ? 1.0f : -1.0f;
        for (int i = 0; i < jumps.count; ++i) jumps.list[i].height *= signAfter;
        if (signAfter != signBefore) {
            const double flipAt = ringPhase < 0.5 ? ringPhase : ringPhase - 0.5;
            jumps.add((signAfter - signBefore) * value, flipAt / ringRate);
        }
        value *= signAfter;
    }

    // PolyBLEP: a jump of height h, `age` samples before this sample, is smoothed by h/2 * age^2
    // on the sample before it and by -h/2 * (1 - age)^2 on the one after.
    float out = held;
    float next = value;
    for (int i = 0; i < jumps.count; ++i) {
        const Jump& j = jumps.list[i];
        out += 0.5f * j.height * j.age * j.age;
        next -= 0.5f * j.height * (1.0f - j.age) * (1.0f - j.age);
    }
    held = next;
    return out;
}

}  // namespace music
