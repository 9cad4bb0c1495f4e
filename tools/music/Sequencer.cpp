/*
 * Turns a song into register frames in one pass over its ticks. The order lists are first laid out
 * flat, one slot per song row, so that a tick can look up its own row and the next. For each
 * voice, a row's first tick applies the cell to the voice's state, the next row decides whether
 * the envelope is cleared for a coming note, and the registers are then written before the state
 * moves on. Filter and volume follow once the voices have gathered the routing. State carries over
 * between ticks, so they must run in order.
 */
#include "Sequencer.hpp"

#include "SongParser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music {
namespace {

constexpr double referenceNote = 69.0;
constexpr double referenceHz   = 440.0;
constexpr double frequencyUnit = 16777216.0;  // the oscillator's 24-bit phase per cycle
constexpr int    defaultCutoff = 2047;
constexpr int    fullVolume    = 15;
constexpr int    lowPass       = 0x10;

// Every row of one order list: the cell playing there (or none) and the transposition.
struct RowCell {
    const Cell* cell = nullptr;
    int transpose = 0;
};

std::vector<RowCell> flatten(const Song& song, const std::vector<OrderEntry>& order, long rows)
{
    // Slots without a cell keep a null pointer, as do rows after a list that ends early, and cells
    // at or past `rows` are dropped. After a first pattern of 32 rows, row 4 of the second lands
    // in slot 36. The slots point into the song, which must outlive them.
    std::vector<RowCell> flat(static_cast<std::size_t>(rows));
    long start = 0;
    for (const OrderEntry& entry : order) {
        const Pattern& pattern = song.patterns[static_cast<std::size_t>(entry.pattern)];
        for (const Cell& cell : pattern.cells)
            if (start + cell.row < rows) flat[static_cast<std::size_t>(start + cell.row)] = {&cell, entry.transpose};
        start += pattern.length;
    }
    return flat;
}

bool hasCommand(const Cell& cell, CommandKind kind)
{
    return std::any_of(cell.commands.begin(), cell.commands.end(), [&](const Command& c) { return c.kind == kind; });
}

// A triangle from -1 to 1 and back over `period` ticks: the vibrato's shape, in exact steps.
double triangle(long tick, int period)
{
    // A period of 8 gives 0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5. The tick must not be negative nor the
    // period zero, which playTick checks before it calls.
    const double phase = static_cast<double>(tick % period) / period;
    return phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
}

// What a voice carries from tick to tick. The instrument stays null until the first note, and
// slideTicks is 0 when no slide is running.
struct VoiceState {
    const Instrument* instrument = nullptr;
    double pitch = 0;            // semitones, the note with its transposition and slide
    double slideFrom = 0, slideTo = 0;
    int    slideTicks = 0, slideDone = 0;
    long   ticksSinceNote = 0;
    std::size_t waveIndex = 0;
    bool   gate = false;
    int    arpeggio[2] = {0, 0};
    bool   vibratoOverride = false;
    double vibratoDepth = 0;
    int    vibratoPeriod = 0;
    int    jumpRange = 0;
    int    pulse = 2048, pulseDirection = 1;
    const Instrument* pulseRun = nullptr;  // whose pulse run the width follows
    std::uint32_t random = 1;
};

// A small linear congruential generator: the glitch's pitch jumps, the same on every render.
int nextRandom(std::uint32_t& state, int range)
{
    // The state wraps at 32 bits by design. The result comes from the upper half because the low
    // bits of such a generator repeat after short cycles. A range of 2 takes the remainder by 5
    // and gives -2 to 2.
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(2 * range + 1)) - range;
}

bool samePulseRun(const Instrument& a, const Instrument& b)
{
    // Compares settings, not identity, so two instruments with equal pulse values share one run
    // and the width carries on between them.
    return a.pulseStart == b.pulseStart && a.pulseSpeed == b.pulseSpeed && a.pulseLow == b.pulseLow &&
           a.pulseHigh == b.pulseHigh;
}

void startRow(VoiceState& voice, const Song& song, const RowCell& at)
{
    const Cell& cell = *at.cell;
    if (cell.noteKind == Cell::Note::On) {
        const Instrument* instrument = &song.instruments[static_cast<std::size_t>(cell.instrument)];
        const double note = cell.note + at.transpose;
        const auto slide = std::find_if(cell.commands.begin(), cell.commands.end(),
                                        [](const Command& c) { return c.kind == CommandKind::Slide; });
        // A slide keeps the sounding instrument, its gate and its wave position, and only moves
        // the pitch. On a voice that has not played yet there is no pitch to leave from, so the
        // note attacks as usual.
        if (slide != cell.commands.end() && voice.instrument != nullptr) {
            voice.slideFrom = voice.pitch;
            voice.slideTo = note;
            voice.slideTicks = static_cast<int>(slide->args[0]);
            voice.slideDone = 0;
        } else {
            // The pulse width runs on while the voice keeps its pulse run.
            if (instrument->pulseSet) {
                if (voice.pulseRun == nullptr || !samePulseRun(*voice.pulseRun, *instrument)) {
                    voice.pulse = instrument->pulseStart;
                    voice.pulseDirection = 1;
                }
                // An instrument without a run leaves this pointer alone, so a drum between two
                // notes of the same run does not restart the width.
                voice.pulseRun = instrument;
            }
            voice.instrument = instrument;
            voice.pitch = note;
            voice.slideTicks = 0;
            voice.ticksSinceNote = 0;
            voice.waveIndex = 0;
            voice.gate = true;
            voice.arpeggio[0] = voice.arpeggio[1] = 0;
            voice.vibratoOverride = false;
            voice.jumpRange = 0;
        }
    } else if (cell.noteKind == Cell::Note::Off) {
        voice.gate = false;
    }
    // Commands come after the note because an attacking note clears arpeggio, vibrato and jumps
    // and may reset the width. On a row without a note they change the sound already playing, and
    // they last until the next attack.
    for (const Command& c : cell.commands) {
        switch (c.kind) {
        case CommandKind::Arpeggio:
            voice.arpeggio[0] = static_cast<int>(c.args[0]);
            voice.arpeggio[1] = static_cast<int>(c.args[1]);
            break;
        case CommandKind::Vibrato:
            voice.vibratoOverride = true;
            voice.vibratoDepth = c.args[0];
            voice.vibratoPeriod = static_cast<int>(c.args[1]);
            break;
        case CommandKind::Jump: voice.jumpRange = static_cast<int>(c.args[0]); break;
        case CommandKind::Width: voice.pulse = static_cast<int>(c.args[0]); break;
        default: break;
        }
    }
}

// The voice's seven registers for this tick; then its state moves on one tick.
void playTick(VoiceState& voice, bool hardRestart, bool resetOscillator, std::uint8_t* registers)
{
    const Instrument* in = voice.instrument;
    // The caller's frame starts zeroed, so a voice before its first note leaves its seven
    // registers at zero.
    if (in == nullptr) return;
    const WaveStep& step = in->wave[voice.waveIndex];

    double note = step.fixedPitch ? step.semitones : voice.pitch + step.semitones;
    // A slide of 4 ticks from 60 to 64 plays 60, 61, 62, 63, 64 and then ends. The pitch is stored
    // on the way, so a further slide starts from wherever this one has got to.
    if (voice.slideTicks > 0) {
        const double done = std::min(1.0, static_cast<double>(voice.slideDone) / voice.slideTicks);
        voice.pitch = voice.slideFrom + (voice.slideTo - voice.slideFrom) * done;
        note = step.fixedPitch ? step.semitones : voice.pitch + step.semitones;
        if (++voice.slideDone > voice.slideTicks) voice.slideTicks = 0;
    }
    if (!step.fixedPitch) {
        // Ticks 0, 1 and 2 after the note add nothing, the first and the second offset, then the
        // cycle repeats.
        const int arp = static_cast<int>(voice.ticksSinceNote % 3);
        if (arp > 0) note += voice.arpeggio[arp - 1];
        const double depth = voice.vibratoOverride ? voice.vibratoDepth : in->vibratoDepth;
        const int period = voice.vibratoOverride ? voice.vibratoPeriod : in->vibratoPeriod;
        // The vibrato command skips the instrument's delay but still counts its phase from the
        // note, not from the command's row.
        const long since = voice.vibratoOverride ? voice.ticksSinceNote : voice.ticksSinceNote - in->vibratoDelay;
        if (depth > 0 && period >= 2 && since >= 0) note += depth * triangle(since, period);
        if (voice.jumpRange > 0) note += nextRandom(voice.random, voice.jumpRange);
    }
    const int frequency = frequencyValue(note);
    // With gateTicks at 3 the gate is open on ticks 0, 1 and 2. A hard restart closes it for this
    // tick alone and leaves voice.gate as it is.
    const bool gateOpen = voice.gate && !hardRestart && (in->gateTicks == 0 || voice.ticksSinceNote < in->gateTicks);

    registers[frequencyLow] = static_cast<std::uint8_t>(frequency & 0xFF);
    registers[frequencyHigh] = static_cast<std::uint8_t>(frequency >> 8);
    registers[pulseLow] = static_cast<std::uint8_t>(voice.pulse & 0xFF);
    registers[pulseHigh] = static_cast<std::uint8_t>(voice.pulse >> 8);
    registers[control] = static_cast<std::uint8_t>(step.waveform | (gateOpen ? gateBit : 0) | (resetOscillator ? testBit : 0));
    registers[attackDecay] = hardRestart ? 0 : in->attackDecay;
    registers[sustainRelease] = hardRestart ? 0 : in->sustainRelease;

    // The width moves after it was written, so a new run's first tick plays pulseStart itself.
    // From 4000 at speed 60 with a top of 4095 it goes 4000, 4060, 4095, 4035.
    if (in->pulseSet && in->pulseSpeed != 0) {
        voice.pulse += in->pulseSpeed * voice.pulseDirection;
        if (voice.pulse >= in->pulseHigh) voice.pulse = in->pulseHigh, voice.pulseDirection = -1;
        if (voice.pulse <= in->pulseLow) voice.pulse = in->pulseLow, voice.pulseDirection = 1;
    }
    ++voice.ticksSinceNote;
    // A table of 4 steps with waveLoop 2 plays 0, 1, 2, 3, 2, 3 and so on. The table needs at
    // least one step.
    if (++voice.waveIndex >= in->wave.size())
        voice.waveIndex = in->waveLoop >= 0 ? static_cast<std::size_t>(in->waveLoop) : in->wave.size() - 1;
}

// The filter and the master volume, each value gliding in straight steps.
struct Glide {
    double value = 0, from = 0, to = 0;
    int ticks = 0, done = 0;
    void set(double target, int over)
    {
        // Starting from the present value lets a new glide take over in the middle of an old one
        // without a jump.
        from = value;
        to = target;
        ticks = over;
        done = 0;
        if (over == 0) value = target;
    }
    void step()
    {
        if (done >= ticks) return;
        ++done;
        // Computed from the start each time, so rounding does not add up over a long glide. From 0
        // to 12 in 4 steps it passes 3, 6 and 9.
        value = from + (to - from) * done / ticks;
    }
};

struct ChipState {
    Glide cutoff, volume;
    int resonance = 0, bands = lowPass;
};

}  // namespace

int timerCycles(const Song& song)
{
    // Tempo 120 with 4 rows a beat and 6 ticks a row gives 48 ticks a second, or 20526 cycles.
    const double tickRate = song.tempo * song.rowsPerBeat * song.ticksPerRow / 60.0;
    return static_cast<int>(std::lround(palCpuClock / tickRate));
}

int frequencyValue(double note)
{
    const double hz = referenceHz * std::pow(2.0, (note - referenceNote) / 12.0);
    // Note 69 gives 7493. From note 107 up the value no longer fits 16 bits and stays at 65535.
    return static_cast<int>(std::clamp(std::lround(hz * frequencyUnit / palCpuClock), 0L, 65535L));
}

RegisterFrames sequence(const Song& song)
{
    const long rows = songRows(song);
    const int perRow = song.ticksPerRow;
    std::vector<RowCell> voiceRows[voiceCount];
    for (int v = 0; v < voiceCount; ++v) voiceRows[v] = flatten(song, song.voices[v], rows);
    const std::vector<RowCell> chipRows = flatten(song, song.chip, rows);

    VoiceState voices[voiceCount];
    // Each voice gets its own seed, so that voices jumping at the same time do not move in step.
    for (int v = 0; v < voiceCount; ++v) voices[v].random = 0x9E3779B9u * static_cast<std::uint32_t>(v + 1);
    ChipState chip;
    chip.cutoff.value = defaultCutoff;
    chip.volume.value = fullVolume;

    RegisterFrames out;
    out.timerCycles = timerCycles(song);
    out.ticks.reserve(static_cast<std::size_t>(rows * perRow));
    for (long tick = 0; tick < rows * perRow; ++tick) {
        const long row = tick / perRow;
        const int sub = static_cast<int>(tick % perRow);
        Frame frame{};
        std::uint8_t route = 0;
        for (int v = 0; v < voiceCount; ++v) {
            const RowCell& here = voiceRows[v][static_cast<std::size_t>(row)];
            // This must come before the look-ahead and the routing below, which both read the
            // instrument the voice has now.
            if (sub == 0 && here.cell != nullptr) startRow(voices[v], song, here);
            // The gate drops, with a zero envelope, the last ticks before a note that attacks.
            // The test bit also holds the oscillator at zero then, before a note that starts on
            // noise and after a note whose gate has closed a tick or more before (its sound has
            // gone, so the reset makes no click): those notes start their wave and their noise
            // from the same point wherever the player's start put the cycles. Notes still held
            // keep their oscillators running, as a reset under them would click.
            bool hardRestart = false, resetOscillator = false;
            if (row + 1 < rows) {
                const RowCell& next = voiceRows[v][static_cast<std::size_t>(row + 1)];
                // The same test as in startRow: a note that will only slide has no attack to
                // prepare.
                if (next.cell != nullptr && next.cell->noteKind == Cell::Note::On &&
                    !(hasCommand(*next.cell, CommandKind::Slide) && voices[v].instrument != nullptr)) {
                    const Instrument& coming = song.instruments[static_cast<std::size_t>(next.cell->instrument)];
                    // With 6 ticks a row and a hardRestart of 2 this holds on ticks 4 and 5. Only
                    // the next row is examined, so a restart lasts one row at most.
                    hardRestart = sub >= perRow - coming.hardRestart;
                    const Instrument* sounding = voices[v].instrument;
                    // Strictly greater, because at ticksSinceNote equal to gateTicks the gate
                    // closes in this very tick and the sound has had no time to fade.
                    const bool released = sounding != nullptr && sounding->gateTicks > 0 &&
                                          voices[v].ticksSinceNote > sounding->gateTicks;
                    resetOscillator = hardRestart && (released || (coming.wave.front().waveform & noiseBit) != 0);
                }
            }
            if (voices[v].instrument != nullptr && voices[v].instrument->filtered) route |= static_cast<std::uint8_t>(1 << v);
            playTick(voices[v], hardRestart, resetOscillator, &frame[static_cast<std::size_t>(v * voiceStride)]);
        }
        const RowCell& chipHere = chipRows[static_cast<std::size_t>(row)];
        if (sub == 0 && chipHere.cell != nullptr) {
            for (const Command& c : chipHere.cell->commands) {
                switch (c.kind) {
                case CommandKind::Cutoff: chip.cutoff.set(c.args[0], static_cast<int>(c.args[1])); break;
                case CommandKind::Volume: chip.volume.set(c.args[0], static_cast<int>(c.args[1])); break;
                case CommandKind::Resonance: chip.resonance = static_cast<int>(c.args[0]); break;
                case CommandKind::Mode: chip.bands = static_cast<int>(c.args[0]); break;
                default: break;
                }
            }
        }
        // The 11 bits are split over two registers: 1001 gives 1 in the low one and 125 in the
        // high one.
        const int cutoff = static_cast<int>(std::lround(chip.cutoff.value));
        frame[cutoffLow] = static_cast<std::uint8_t>(cutoff & 0x07);
        frame[cutoffHigh] = static_cast<std::uint8_t>(cutoff >> 3);
        frame[resonanceRoute] = static_cast<std::uint8_t>(chip.resonance << 4 | route);
        frame[modeVolume] = static_cast<std::uint8_t>(chip.bands | static_cast<int>(std::lround(chip.volume.value)));
        // The glides step after the frame is filled, so a glide's first tick still shows the old
        // value and the target arrives its full number of ticks later.
        chip.cutoff.step();
        chip.volume.step();
        out.ticks.push_back(frame);
    }
    return out;
}

}  // namespace music
