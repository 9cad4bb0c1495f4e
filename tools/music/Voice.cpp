/*
 * Plays one channel: note calls set up the state, and render turns it into panned samples added to
 * the caller's buffers. nextSample computes pitch, pulse width and filter cutoff for each sample,
 * and calls startTick at each tick boundary for the slower steps. The voice keeps a pointer to the
 * instrument, which must outlive its use here, and render adds nothing until noteOn has set it.
 */
#include "Voice.hpp"

#include "ChipConstants.hpp"

#include <algorithm>
#include <cmath>

namespace music {
namespace {

constexpr double twoPi            = 6.283185307179586;
constexpr double vibratoFadeTicks = 10.0;  // the vibrato grows to full depth over 0.2 s
constexpr float  volumeGlide      = 1.0f / 220.0f;  // a new channel volume is reached in about 5 ms

double noteFrequency(double pitch) { return 440.0 * std::exp2((pitch - 69.0) / 12.0); }

// A xorshift step. Zero stays zero for good, so the seed must not be 0.
std::uint32_t nextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

void Voice::noteOn(const Instrument& played, int note, int slide)
{
    // A new note ends the arpeggio, so setArpeggio has to come after noteOn.
    arpCount = 1;
    if (slide > 0 && instrument == &played && gate) {
        // Starts from the pitch heard now, so it must run before pitch and tick change. Halfway
        // through a slide from 60 to 72 it gives 72 - 12 * 0.5 = 66.
        slideFrom = pitch + (tick < slideTicks ? (slideFrom - pitch) * (1.0 - double(tick) / slideTicks) : 0.0);
        slideTicks = slide;
        pitch = note;
        tick = 0;
        sampleInNote = 0;
        return;
    }
    // A voice that has fallen silent has nothing to fade from: its new note starts on its own
    // waveform, so the old one's edges cannot step into the attack.
    if (envelope.level <= 0.0f) {
        oscillator.lastWave = played.waveTable.front().wave;
        oscillator.fadeLeft = 0;
    }
    instrument = &played;
    pitch = note;
    slideFrom = note;
    slideTicks = 0;
    sampleInNote = 0;
    tick = 0;
    waveStep = 0;
    width = played.pulseWidth;
    widthSweep = played.pulseSweep;
    gate = true;
    envelope.gateOn();
}

void Voice::noteOff()
{
    gate = false;
    envelope.gateOff();
}

void Voice::setArpeggio(int first, int second)
{
    arp[0] = 0;
    arp[1] = first;
    arp[2] = second;
    arpCount = 3;
}

// The player's tick: steps the wave table, draws a new pitch jump, closes a held gate.
void Voice::startTick()
{
    const Instrument& in = *instrument;
    // With waveSpeed 2 the table moves at ticks 2, 4 and so on; tick 0 keeps the first step.
    if (tick > 0 && tick % std::max(1, in.waveSpeed) == 0) {
        ++waveStep;
        if (waveStep >= static_cast<int>(in.waveTable.size()))
            waveStep = in.waveLoop >= 0 ? in.waveLoop : static_cast<int>(in.waveTable.size()) - 1;
    }
    if (controls.jumpRange > 0) {
        // A range of 3 gives a span of 7, and 0 to 6 less 3 is -3 to 3.
        const int span = 2 * controls.jumpRange + 1;
        jumpOffset = static_cast<int>(nextRandom(random) % static_cast<std::uint32_t>(span)) - controls.jumpRange;
    } else {
        jumpOffset = 0;
    }
    if (in.holdTicks > 0 && tick == in.holdTicks && gate) noteOff();
}

float Voice::nextSample()
{
    const Instrument& in = *instrument;
    if (sampleInNote % tickSamples == 0) startTick();

    const WaveStep& step = in.waveTable[static_cast<std::size_t>(waveStep)];
    const double ticks = static_cast<double>(sampleInNote) / tickSamples;

    double played = pitch;
    if (slideTicks > 0 && ticks < slideTicks) played = slideFrom + (pitch - slideFrom) * (ticks / slideTicks);
    // A fixed pitch leaves out slide, transpose and arpeggio; the jump and the vibrato still
    // apply.
    double notePitch = step.fixedPitch ? step.note : played + step.semitones + arp[tick % arpCount];
    notePitch += jumpOffset;

    double depth = controls.vibratoDepth;
    double rate = controls.vibratoRate;
    if (in.vibratoDepth > 0.0f && ticks > in.vibratoDelay) {
        depth += in.vibratoDepth * std::min(1.0, (ticks - in.vibratoDelay) / vibratoFadeTicks);
        rate = in.vibratoRate;
    }
    vibratoPhase += rate / sampleRate;
    vibratoPhase -= std::floor(vibratoPhase);
    notePitch += depth * std::sin(twoPi * vibratoPhase);

    OscillatorSettings settings;
    settings.wave = step.wave;
    settings.frequency = noteFrequency(notePitch);
    settings.width = width;
    if (in.syncFrom > 0.0) {
        const double along = in.syncTicks > 0 ? std::min(1.0, ticks / in.syncTicks) : 1.0;
        settings.syncRatio = in.syncFrom + (in.syncTo - in.syncFrom) * along;
    }
    settings.ringRatio = in.ringRatio;

    // The pulse width moves a little every sample, so that a sweep does not buzz at the tick rate.
    width += widthSweep / tickSamples;
    // The sign is forced, not flipped, so the sweep heads back inside whatever its direction was.
    if (width > in.pulseMax) { width = in.pulseMax; widthSweep = -std::fabs(widthSweep); }
    if (width < in.pulseMin) { width = in.pulseMin; widthSweep = std::fabs(widthSweep); }

    float sample = oscillator.step(settings) * envelope.step(in.envelope);
    if (in.filterMode != FilterMode::Off) {
        float cutoff = in.cutoffTo;
        // Moves by equal ratios, so cutoffFrom must not be 0: halfway from 400 to 6400 is 1600.
        if (in.cutoffTicks > 0 && ticks < in.cutoffTicks)
            cutoff = in.cutoffFrom * std::pow(in.cutoffTo / in.cutoffFrom, static_cast<float>(ticks / in.cutoffTicks));
        sample = filter.step(sample, in.filterMode, cutoff * controls.cutoffScale, in.resonance);
    }

    ++sampleInNote;
    if (sampleInNote % tickSamples == 0) ++tick;
    // Closes 1/220 of the remaining gap per sample, so a volume change does not step.
    volume += (controls.volume - volume) * volumeGlide;
    return sample * in.volume * volume * trackVolume;
}

void Voice::render(float* left, float* right, long count)
{
    if (instrument == nullptr) return;
    const float pan = controls.panSet ? controls.pan : instrument->pan;
    // Maps -1 to 1 onto a quarter circle; at the centre both gains are 1, and the summed power is
    // the same at any pan.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
    const float toLeft = std::cos(angle) * 1.41421356f;
    const float toRight = std::sin(angle) * 1.41421356f;
    for (long i = 0; i < count; ++i) {
        // The filter can ring on after the envelope ends, so it must have died down too. Skipped
        // samples still move the counters, keeping tick in step with sampleInNote.
        const bool silent = !gate && envelope.level <= 0.0f &&
                            std::fabs(filter.low) + std::fabs(filter.band) < 1e-6f;
        if (silent) {
            ++sampleInNote;
            if (sampleInNote % tickSamples == 0) ++tick;
            continue;
        }
        const float sample = nextSample();
        left[i] += sample * toLeft;
        right[i] += sample * toRight;
    }
}

}  // namespace music
