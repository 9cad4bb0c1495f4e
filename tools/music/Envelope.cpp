#include "Envelope.hpp"

#include "ChipConstants.hpp"

namespace music {
namespace {

// The chip divides its decay clock further as the counter falls, which makes decay and release
// look exponential. Summed over the whole way from 255 to 0 the divided steps count 756 clocks of
// the undivided rate: (255-93)*1 + (93-54)*2 + (54-26)*4 + (26-14)*8 + (14-6)*16 + 6*30.
constexpr float weightedSteps = 756.0f;

float slowdown(float level)
{
    if (level > 93.0f) return 1.0f;
    if (level > 54.0f) return 2.0f;
    if (level > 26.0f) return 4.0f;
    if (level > 14.0f) return 8.0f;
    if (level > 6.0f) return 16.0f;
    return 30.0f;
}

// Counter steps per sample while falling at the given rate setting and level.
float fallPerSample(int rate, float level)
{
    const float samples = releaseMs[rate & 15] * 0.001f * sampleRate;
    return weightedSteps / (samples * slowdown(level));
}

}  // namespace

float Envelope::step(const EnvelopeShape& shape)
{
    switch (stage) {
    case Stage::Attack:
        level += envelopeMax / (attackMs[shape.attack & 15] * 0.001f * sampleRate);
        if (level >= envelopeMax) {
            level = envelopeMax;
            stage = Stage::Decay;
        }
        break;
    case Stage::Decay: {
        const float sustainLevel = static_cast<float>((shape.sustain & 15) * 0x11);
        if (level > sustainLevel) {
            level -= fallPerSample(shape.decay, level);
            if (level < sustainLevel) level = sustainLevel;
        }
        break;
    }
    case Stage::Release:
        if (level > 0.0f) {
            level -= fallPerSample(shape.release, level);
            if (level < 0.0f) level = 0.0f;
        }
        break;
    }
    return level / envelopeMax;
}

}  // namespace music
