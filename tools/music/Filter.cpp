#include "Filter.hpp"

#include "ChipConstants.hpp"

#include <algorithm>
#include <cmath>

namespace music {
namespace {
constexpr float pi          = 3.14159265f;
constexpr float maxCutoffHz = 18000.0f;  // below Nyquist, where the prewarping still holds
constexpr float minCutoffHz = 20.0f;
constexpr float minDamping  = 0.05f;     // keeps full resonance from self-oscillating forever
}  // namespace

// Trapezoidal integration: stable and in tune for any cutoff, no matter how fast it sweeps.
float Filter::step(float input, FilterMode mode, float cutoffHz, float resonance)
{
    if (mode == FilterMode::Off) return input;
    const float g = std::tan(pi * std::clamp(cutoffHz, minCutoffHz, maxCutoffHz) / sampleRate);
    const float k = std::max(minDamping, 2.0f - 2.0f * resonance);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float v3 = input - low;
    const float v1 = a1 * band + a2 * v3;
    const float v2 = low + a2 * band + a3 * v3;
    band = 2.0f * v1 - band;
    low = 2.0f * v2 - low;
    switch (mode) {
    case FilterMode::LowPass:  return v2;
    case FilterMode::BandPass: return v1;
    case FilterMode::HighPass: return input - k * v1 - v2;
    default:                   return input;
    }
}

}  // namespace music
