#include "Sequencer.hpp"

#include "PlayerRules.hpp"
#include "SongParser.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace music {
namespace {

constexpr int defaultCutoff = 2047;
constexpr int fullVolume = 15;
constexpr int lowPass = 0x10;
constexpr int cutoffFraction = 5;  // the cutoff glides in 1/32 steps
constexpr int volumeFraction = 4;  // the volume in 1/16 steps
constexpr int maxTicksSince = 255;

// Every row of one order list: the cell playing there (or none) and the transposition.
struct RowCell {
    const Cell* cell = nullptr;
    int transpose = 0;
};

std::vector<RowCell> flatten(const Song& song, const std::vector<OrderEntry>& order, long rows)
{
    std::vector<RowCell> flat(static_cast<std::size_t>(rows));
    long start = 0;
    for (const OrderEntry& entry : order) {
        const Pattern& pattern = song.patterns[static_cast<std::size_t>(entry.pattern)];
        for (const Cell& cell : pattern.cells)
            if (start + cell.row < rows)
                flat[static_cast<std::size_t>(start + cell.row)] = {&cell, entry.transpose};
        start += pattern.length;
    }
    return flat;
}

bool hasCommand(const Cell& cell, CommandKind kind)
{
    return std::any_of(cell.commands.begin(), cell.commands.end(),
                       [&](const Command& c) { return c.kind == kind; });
}

// A value moving in whole steps for some ticks, then landing on its target.
struct Glide {
    int value = 0, target = 0, speed = 0, left = 0;
    void start(int to, int ticks)
    {
        target = to;
        left = ticks;
        if (ticks == 0)
            value = to;
        else
            speed = glideSpeed(value, to, ticks);
    }
    void step()
    {
        if (left == 0)
            return;
        value += speed;
        if (--left == 0)
            value = target;
    }
};

// The pulse programs of a song's instruments, one for each run of the width.
class PulsePrograms {
public:
    const std::vector<PulseStep>* of(const Instrument& in)
    {
        if (!in.pulseSet)
            return nullptr;
        const auto key = std::make_tuple(in.pulseStart, in.pulseSpeed, in.pulseLow, in.pulseHigh);
        auto found = programs.find(key);
        if (found == programs.end())
            found = programs
                        .emplace(key, pulseProgram(in.pulseStart, in.pulseSpeed, in.pulseLow,
                                                   in.pulseHigh))
                        .first;
        return &found->second;
    }

private:
    std::map<std::tuple<int, int, int, int>, std::vector<PulseStep>> programs;
};

struct VoiceState {
    const Instrument* instrument = nullptr;
    Glide pitch;             // the note, in 1/256 semitone of the table
    int ticksSinceNote = 0;  // held at 255
    std::size_t waveIndex = 0;
    bool gate = false;
    int arpeggio[2] = {0, 0};
    int arpeggioStep = 0;  // 0, 1, 2: the note, +first, +second
    int vibratoDelay = 0, vibratoLimit = 0, vibratoStep = 0;
    int vibrato = 0;
    bool vibratoFalling = false;
    int jumpRange = 0;
    const std::vector<PulseStep>* pulseRun = nullptr;  // the program the width follows
    PulseRunner pulse;
    std::uint8_t random = 0;
};

int tableNote(int midi)
{
    return midi - tableBaseNote;
}

void startRow(VoiceState& voice, const Song& song, const RowCell& at, PulsePrograms& programs)
{
    const Cell& cell = *at.cell;
    if (cell.noteKind == Cell::Note::On) {
        const Instrument* instrument = &song.instruments[static_cast<std::size_t>(cell.instrument)];
        const int pitch = tableNote(cell.note + at.transpose) * pitchUnit;
        const auto slide =
            std::find_if(cell.commands.begin(), cell.commands.end(),
                         [](const Command& c) { return c.kind == CommandKind::Slide; });
        if (slide != cell.commands.end() && voice.instrument != nullptr) {
            voice.pitch.start(pitch, static_cast<int>(slide->args[0]));
        } else {
            // The pulse width runs on while the voice keeps its pulse run.
            if (const std::vector<PulseStep>* program = programs.of(*instrument);
                program != nullptr && program != voice.pulseRun) {
                voice.pulse = PulseRunner{instrument->pulseStart, 0, 0};
                voice.pulseRun = program;
            }
            voice.instrument = instrument;
            voice.pitch.start(pitch, 0);
            voice.ticksSinceNote = 0;
            voice.waveIndex = 0;
            voice.gate = true;
            voice.arpeggio[0] = voice.arpeggio[1] = 0;
            voice.arpeggioStep = 0;
            voice.vibratoDelay = instrument->vibratoDelay;
            voice.vibratoLimit = vibratoLimit(instrument->vibratoDepth);
            voice.vibratoStep = vibratoStep(voice.vibratoLimit, instrument->vibratoPeriod);
            voice.vibrato = 0;
            voice.vibratoFalling = false;
            voice.jumpRange = 0;
        }
    } else if (cell.noteKind == Cell::Note::Off) {
        voice.gate = false;
    }
    for (const Command& c : cell.commands) {
        switch (c.kind) {
        case CommandKind::Arpeggio:
            voice.arpeggio[0] = static_cast<int>(c.args[0]);
            voice.arpeggio[1] = static_cast<int>(c.args[1]);
            break;
        case CommandKind::Vibrato:
            voice.vibratoDelay = 0;
            voice.vibratoLimit = vibratoLimit(c.args[0]);
            voice.vibratoStep = vibratoStep(voice.vibratoLimit, static_cast<int>(c.args[1]));
            break;
        case CommandKind::Jump:
            voice.jumpRange = static_cast<int>(c.args[0]);
            break;
        case CommandKind::Width:
            voice.pulse.width = static_cast<int>(c.args[0]);
            break;
        default:
            break;
        }
    }
}

// The vibrato's triangle: a step a tick, turning at either limit.
void stepVibrato(VoiceState& voice)
{
    if (!voice.vibratoFalling) {
        voice.vibrato += voice.vibratoStep;
        if (voice.vibrato >= voice.vibratoLimit)
            voice.vibrato = voice.vibratoLimit, voice.vibratoFalling = true;
    } else {
        voice.vibrato -= voice.vibratoStep;
        if (voice.vibrato <= -voice.vibratoLimit)
            voice.vibrato = -voice.vibratoLimit, voice.vibratoFalling = false;
    }
}

// The voice's seven registers for this tick; then its state moves on one tick.
void playTick(VoiceState& voice, bool hardRestart, bool resetOscillator, std::uint8_t* registers)
{
    const Instrument* in = voice.instrument;
    if (in == nullptr)
        return;
    const WaveStep& step = in->wave[voice.waveIndex];
    const bool vibrating = voice.ticksSinceNote >= voice.vibratoDelay;

    int pitch = 0;
    if (step.fixedPitch) {
        pitch = tableNote(step.semitones) * pitchUnit;
    } else {
        pitch = voice.pitch.value + step.semitones * pitchUnit;
        if (voice.arpeggioStep > 0)
            pitch += voice.arpeggio[voice.arpeggioStep - 1] * pitchUnit;
        if (vibrating)
            pitch += voice.vibrato;
        if (voice.jumpRange > 0) {
            voice.random = nextRandom(voice.random);
            pitch += (voice.random % (2 * voice.jumpRange + 1) - voice.jumpRange) * pitchUnit;
        }
    }
    const int frequency = frequencyOf(pitch);
    const bool gateOpen =
        voice.gate && !hardRestart && (in->gateTicks == 0 || voice.ticksSinceNote < in->gateTicks);

    registers[frequencyLow] = static_cast<std::uint8_t>(frequency & 0xFF);
    registers[frequencyHigh] = static_cast<std::uint8_t>(frequency >> 8);
    registers[pulseLow] = static_cast<std::uint8_t>(voice.pulse.width & 0xFF);
    registers[pulseHigh] = static_cast<std::uint8_t>(voice.pulse.width >> 8);
    registers[control] = static_cast<std::uint8_t>(step.waveform | (gateOpen ? gateBit : 0) |
                                                   (resetOscillator ? testBit : 0));
    registers[attackDecay] = hardRestart ? 0 : in->attackDecay;
    registers[sustainRelease] = hardRestart ? 0 : in->sustainRelease;

    if (in->pulseSet && voice.pulseRun != nullptr)
        voice.pulse.step(*voice.pulseRun);
    if (vibrating)
        stepVibrato(voice);
    voice.pitch.step();
    voice.arpeggioStep = (voice.arpeggioStep + 1) % 3;
    voice.ticksSinceNote = std::min(voice.ticksSinceNote + 1, maxTicksSince);
    if (++voice.waveIndex >= in->wave.size())
        voice.waveIndex =
            in->waveLoop >= 0 ? static_cast<std::size_t>(in->waveLoop) : in->wave.size() - 1;
}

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

RegisterFrames sequence(const Song& song)
{
    const long rows = songRows(song);
    const int perRow = song.ticksPerRow;
    std::vector<RowCell> voiceRows[voiceCount];
    for (int v = 0; v < voiceCount; ++v)
        voiceRows[v] = flatten(song, song.voices[v], rows);
    const std::vector<RowCell> chipRows = flatten(song, song.chip, rows);

    PulsePrograms programs;
    VoiceState voices[voiceCount];
    for (int v = 0; v < voiceCount; ++v)
        voices[v].random = randomSeeds[v];
    ChipState chip;
    chip.cutoff.value = defaultCutoff << cutoffFraction;
    chip.volume.value = fullVolume << volumeFraction;

    RegisterFrames out;
    out.timerCycles = timerCycles(song);
    out.ticks.reserve(static_cast<std::size_t>(rows * perRow));
    for (long tick = 0; tick < rows * perRow; ++tick) {
        const long row = tick / perRow;
        const int sub = static_cast<int>(tick % perRow);
        Frame frame = out.ticks.empty() ? Frame{} : out.ticks.back();
        std::uint8_t route = 0;
        for (int v = 0; v < voiceCount; ++v) {
            const RowCell& here = voiceRows[v][static_cast<std::size_t>(row)];
            if (sub == 0 && here.cell != nullptr)
                startRow(voices[v], song, here, programs);
            // The gate drops, with a zero envelope, the last ticks before a note that attacks.
            // The test bit also holds the oscillator at zero then, before a note that starts on
            // noise and after a note whose gate has closed a tick or more before (its sound has
            // gone, so the reset makes no click): those notes start their wave and their noise
            // from the same point wherever the player's start put the cycles. Notes still held
            // keep their oscillators running, as a reset under them would click.
            bool hardRestart = false, resetOscillator = false;
            if (row + 1 < rows) {
                const RowCell& next = voiceRows[v][static_cast<std::size_t>(row + 1)];
                if (next.cell != nullptr && next.cell->noteKind == Cell::Note::On &&
                    !(hasCommand(*next.cell, CommandKind::Slide) &&
                      voices[v].instrument != nullptr)) {
                    const Instrument& coming =
                        song.instruments[static_cast<std::size_t>(next.cell->instrument)];
                    hardRestart = sub >= perRow - coming.hardRestart;
                    const Instrument* sounding = voices[v].instrument;
                    const bool released = sounding != nullptr && sounding->gateTicks > 0 &&
                                          voices[v].ticksSinceNote > sounding->gateTicks;
                    resetOscillator =
                        hardRestart && (released || (coming.wave.front().waveform & noiseBit) != 0);
                }
            }
            if (voices[v].instrument != nullptr && voices[v].instrument->filtered)
                route |= static_cast<std::uint8_t>(1 << v);
            playTick(voices[v], hardRestart, resetOscillator,
                     &frame[static_cast<std::size_t>(v * voiceStride)]);
        }
        const RowCell& chipHere = chipRows[static_cast<std::size_t>(row)];
        if (sub == 0 && chipHere.cell != nullptr) {
            for (const Command& c : chipHere.cell->commands) {
                const int ticks = static_cast<int>(c.args[1]);
                switch (c.kind) {
                case CommandKind::Cutoff:
                    chip.cutoff.start(static_cast<int>(c.args[0]) << cutoffFraction, ticks);
                    break;
                case CommandKind::Volume:
                    chip.volume.start(static_cast<int>(c.args[0]) << volumeFraction, ticks);
                    break;
                case CommandKind::Resonance:
                    chip.resonance = static_cast<int>(c.args[0]);
                    break;
                case CommandKind::Mode:
                    chip.bands = static_cast<int>(c.args[0]);
                    break;
                default:
                    break;
                }
            }
        }
        frame[cutoffLow] = static_cast<std::uint8_t>((chip.cutoff.value >> cutoffFraction) & 0x07);
        frame[cutoffHigh] = static_cast<std::uint8_t>(chip.cutoff.value >> 8);
        frame[resonanceRoute] = static_cast<std::uint8_t>(chip.resonance << 4 | route);
        frame[modeVolume] =
            static_cast<std::uint8_t>(chip.bands | (chip.volume.value >> volumeFraction));
        chip.cutoff.step();
        chip.volume.step();
        out.ticks.push_back(frame);
    }
    return out;
}

}  // namespace music
