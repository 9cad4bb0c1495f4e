#include "Sequencer.hpp"

#include "ChipConstants.hpp"
#include "Filter.hpp"
#include "Voice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music {
namespace {

constexpr float dcCutoffHz   = 12.0f;  // the output's offset blocker, far below any bass note
constexpr long  stutterRamp  = 48;     // samples of fade at each seam of a stuttered slice
constexpr long  crushRamp    = 220;    // samples (5 ms) over which a crush fades in and out
constexpr float outputResonance = 0.29f;  // a flat pass band: each stage a Butterworth low pass
constexpr std::uint32_t voiceSeedBase = 0x2545F491u;  // fixed seeds of the voices' jump generators

// A note or command on the song's own row grid.
struct Event {
    long row;
    const Cell* cell;
    int transpose;
};

std::vector<Event> flatten(const Song& song, const Track& track)
{
    std::vector<Event> events;
    long row = 0;
    for (const OrderEntry& entry : track.order) {
        const Pattern& pattern = song.patterns[static_cast<std::size_t>(entry.pattern)];
        for (const Cell& cell : pattern.cells)
            events.push_back({track.delayRows + row + cell.row, &cell, entry.transpose});
        row += pattern.length;
    }
    return events;
}

void apply(const Song& song, const Event& event, Voice& voice)
{
    const Cell& cell = *event.cell;
    int slide = 0;
    for (const Command& c : cell.commands)
        if (c.kind == CommandKind::Slide) slide = static_cast<int>(c.args[0]);
    if (cell.noteKind == Cell::Note::On)
        voice.noteOn(song.instruments[static_cast<std::size_t>(cell.instrument)], cell.note + event.transpose, slide);
    if (cell.noteKind == Cell::Note::Off) voice.noteOff();
    for (const Command& c : cell.commands) {
        switch (c.kind) {
        case CommandKind::Volume:   voice.controls.volume = c.args[0]; break;
        case CommandKind::Vibrato:  voice.controls.vibratoDepth = c.args[0]; voice.controls.vibratoRate = c.args[1]; break;
        case CommandKind::Arpeggio: voice.setArpeggio(static_cast<int>(c.args[0]), static_cast<int>(c.args[1])); break;
        case CommandKind::Jump:     voice.controls.jumpRange = static_cast<int>(c.args[0]); break;
        case CommandKind::Cutoff:   voice.controls.cutoffScale = c.args[0]; break;
        case CommandKind::Pan:      voice.controls.panSet = true; voice.controls.pan = c.args[0]; break;
        default: break;
        }
    }
}

// A stretch of the mix that loops its first `slice` samples, from `start` up to `end`.
struct Stutter {
    long start, slice, end;
};
// A stretch of the mix crushed to `bits`, each value held for `hold` samples.
struct Crush {
    long start, end;
    int bits, hold;
};
// The chip's master volume: from `start` the whole mix glides to `target` over `length` samples.
struct LevelChange {
    long start, length;
    float target;
};

// Multiplies the mix by the master volume, 1 until the first change.
void applyLevels(const std::vector<LevelChange>& changes, StereoMix& mix)
{
    const long frames = static_cast<long>(mix.left.size());
    float level = 1.0f;
    long at = 0;
    for (std::size_t c = 0; c <= changes.size(); ++c) {
        const long until = c < changes.size() ? std::min(frames, changes[c].start) : frames;
        for (; at < until; ++at) {
            mix.left[at] *= level;
            mix.right[at] *= level;
        }
        if (c == changes.size()) break;
        const LevelChange& change = changes[c];
        const long end = std::min(frames, change.start + change.length);
        const float from = level;
        for (; at < end; ++at) {
            const float along = static_cast<float>(at - change.start + 1) / static_cast<float>(change.length);
            const float now = from + (change.target - from) * along;
            mix.left[at] *= now;
            mix.right[at] *= now;
        }
        level = change.target;
    }
}

void applyMixCommands(const Song& song, const std::vector<Event>& events, StereoMix& mix)
{
    const long frames = song.frames;
    std::vector<Stutter> stutters;
    std::vector<Crush> crushes;
    std::vector<LevelChange> levels;
    for (const Event& event : events) {
        const long at = std::min(frames, rowStart(event.row, song.tempo, song.rowsPerBeat));
        const long rowLength = rowStart(event.row + 1, song.tempo, song.rowsPerBeat) - at;
        for (const Command& c : event.cell->commands) {
            if (c.kind == CommandKind::Level) {
                const long glideEnd = rowStart(event.row + std::max(0L, long(c.args[1])), song.tempo, song.rowsPerBeat);
                levels.push_back({at, std::max(1L, std::min(frames, glideEnd) - at), std::clamp(c.args[0], 0.0f, 1.0f)});
                continue;
            }
            // A new stutter ends the last one, a new crush the last crush, `clean` ends both.
            const bool endsStutter = c.kind != CommandKind::Crush, endsCrush = c.kind != CommandKind::Stutter;
            if (endsStutter && !stutters.empty() && stutters.back().end == frames) stutters.back().end = at;
            if (endsCrush && !crushes.empty() && crushes.back().end == frames) crushes.back().end = at;
            if (c.kind == CommandKind::Stutter)
                stutters.push_back({at, std::max<long>(2 * stutterRamp, rowLength / std::max(1L, long(c.args[0]))), frames});
            if (c.kind == CommandKind::Crush)
                crushes.push_back({at, frames, std::clamp(int(c.args[0]), 1, 16), std::max(1, int(c.args[1]))});
        }
    }
    const StereoMix dry = mix;
    for (const Stutter& s : stutters) {
        for (long i = s.start + s.slice; i < s.end; ++i) {
            const long inSlice = (i - s.start) % s.slice;
            const long fromEdge = std::min({inSlice, s.slice - inSlice, s.end - i});
            const float fade = std::min(1.0f, static_cast<float>(fromEdge) / stutterRamp);
            mix.left[i] = dry.left[s.start + inSlice] * fade;
            mix.right[i] = dry.right[s.start + inSlice] * fade;
        }
        // The live mix comes back in with a short fade.
        for (long i = s.end; i < std::min(frames, s.end + stutterRamp); ++i) {
            const float fade = static_cast<float>(i - s.end) / stutterRamp;
            mix.left[i] *= fade;
            mix.right[i] *= fade;
        }
    }
    // A crush fades in from the clean mix and back out to it, so that neither edge steps.
    for (const Crush& c : crushes) {
        const float steps = static_cast<float>(1 << (c.bits - 1));
        float heldLeft = 0.0f, heldRight = 0.0f;
        for (long i = c.start; i < c.end; ++i) {
            if ((i - c.start) % c.hold == 0) {
                heldLeft = std::round(mix.left[i] * steps) / steps;
                heldRight = std::round(mix.right[i] * steps) / steps;
            }
            const long fromEdge = std::min(i - c.start, c.end - 1 - i);
            const float wet = std::min(1.0f, static_cast<float>(fromEdge) / crushRamp);
            mix.left[i] += (heldLeft - mix.left[i]) * wet;
            mix.right[i] += (heldRight - mix.right[i]) * wet;
        }
    }
    applyLevels(levels, mix);
}

// The chip's output stage: two low passes in a row, 24 dB an octave above the cutoff, which
// takes the fizz off noise and sharp edges the way the real chip never let them through.
void outputStage(std::vector<float>& channel)
{
    Filter first, second;
    for (float& sample : channel)
        sample = second.step(first.step(sample, FilterMode::LowPass, outputCutoffHz, outputResonance),
                             FilterMode::LowPass, outputCutoffHz, outputResonance);
}

// Where the gate closes before the coming event: `gapTicks` before a note that starts afresh,
// when the playing instrument asks for a gap; `until`, the event's own sample, otherwise, and
// also when the gap would swallow all that sounds from `at`.
long gateGapStart(const Voice& voice, const Event* next, long at, long until)
{
    if (next == nullptr || voice.instrument == nullptr || voice.instrument->gapTicks == 0) return until;
    const Cell& cell = *next->cell;
    if (cell.noteKind != Cell::Note::On) return until;
    for (const Command& c : cell.commands)
        if (c.kind == CommandKind::Slide) return until;
    const long start = until - static_cast<long>(voice.instrument->gapTicks) * tickSamples;
    return start > at ? start : until;
}

// Removes any offset from the output with a gentle one-pole high pass.
void blockOffset(std::vector<float>& channel)
{
    const float coefficient = 1.0f - 6.2831853f * dcCutoffHz / sampleRate;
    float lastIn = 0.0f, lastOut = 0.0f;
    for (float& sample : channel) {
        const float out = sample - lastIn + coefficient * lastOut;
        lastIn = sample;
        lastOut = out;
        sample = out;
    }
}

}  // namespace

long rowStart(long row, int tempo, int rowsPerBeat)
{
    const std::int64_t numerator = std::int64_t{row} * sampleRate * 60;
    const std::int64_t denominator = std::int64_t{tempo} * rowsPerBeat;
    return static_cast<long>((2 * numerator + denominator) / (2 * denominator));
}

StereoMix renderSong(const Song& song)
{
    const long frames = song.frames;
    StereoMix mix{std::vector<float>(static_cast<std::size_t>(frames), 0.0f),
                  std::vector<float>(static_cast<std::size_t>(frames), 0.0f)};
    std::vector<Event> mixEvents;
    std::uint32_t seed = voiceSeedBase;
    for (const Track& track : song.tracks) {
        std::vector<Event> events = flatten(song, track);
        if (track.master) {
            mixEvents.insert(mixEvents.end(), events.begin(), events.end());
            continue;
        }
        Voice voice(seed);
        seed = seed * 1664525u + 1013904223u;
        voice.trackVolume = track.volume;
        voice.controls.panSet = track.panSet;
        voice.controls.pan = track.pan;
        long at = 0;
        for (std::size_t e = 0; e <= events.size(); ++e) {
            const long until = e < events.size() ? std::min(frames, rowStart(events[e].row, song.tempo, song.rowsPerBeat))
                                                 : frames;
            const long gap = gateGapStart(voice, e < events.size() ? &events[e] : nullptr, at, until);
            voice.render(mix.left.data() + at, mix.right.data() + at, gap - at);
            if (gap < until) voice.noteOff();
            voice.render(mix.left.data() + gap, mix.right.data() + gap, until - gap);
            at = until;
            if (e < events.size() && at < frames) apply(song, events[e], voice);
        }
    }
    applyMixCommands(song, mixEvents, mix);
    for (auto* channel : {&mix.left, &mix.right}) {
        outputStage(*channel);
        for (float& sample : *channel) sample *= song.gain;
        blockOffset(*channel);
    }
    return mix;
}

}  // namespace music
