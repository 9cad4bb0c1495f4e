#include "Packer.hpp"

#include "PlayerRules.hpp"
#include "Sequencer.hpp"
#include "SongParser.hpp"

#include <algorithm>
#include <map>
#include <sstream>
#include <tuple>

namespace music {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int maxNote = 0x5F;  // the highest table index a note byte holds
constexpr int maxRestRows = 128;
constexpr int fetchAhead = 2;  // the routine reads a row two ticks before it plays
constexpr int maxTableSize = 255;
constexpr int cutoffFraction = 5, volumeFraction = 4;
constexpr int resonanceShift = 4;

std::uint8_t low(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(int value)
{
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

std::uint8_t byteIn(int value, int least, int most, const std::string& what)
{
    if (value < least || value > most)
        throw PackError(what + " " + std::to_string(value) + " is outside " +
                        std::to_string(least) + "-" + std::to_string(most));
    return static_cast<std::uint8_t>(value & 0xFF);
}

// A played note must leave room for its transposition under the command bytes; a wave step's
// fixed note may be any but the table's last.
int tableNote(int midi, const std::string& where, int highest = maxNote)
{
    const int note = midi - tableBaseNote;
    if (note < 0 || note > highest)
        throw PackError(where + ": note " + std::to_string(midi) + " is outside the table");
    return note;
}

class Packer {
public:
    explicit Packer(const Song& s) : song(s) {}
    PackedSong run();

private:
    const Song& song;
    PackedSong out;
    std::map<int, int> patternSlot;  // song pattern -> packed pattern
    std::map<std::tuple<int, int, int, int>, int> programStart;

    Bytes packPattern(const Pattern& pattern);
    void packCommands(const Cell& cell, Bytes& bytes);
    void packInstrument(const Instrument& in);
    int pulseProgramOf(const Instrument& in);
};

void Packer::packCommands(const Cell& cell, Bytes& bytes)
{
    for (const Command& c : cell.commands) {
        const int a = static_cast<int>(c.args[0]), b = static_cast<int>(c.args[1]);
        switch (c.kind) {
        case CommandKind::Arpeggio:
            bytes.insert(bytes.end(), {packed::arpeggio, low(a), low(b)});
            break;
        case CommandKind::Slide:
            bytes.insert(bytes.end(), {packed::slide, byteIn(a, 1, 255, "a slide's ticks")});
            break;
        case CommandKind::Vibrato: {
            const int limit = vibratoLimit(c.args[0]), step = vibratoStep(limit, b);
            bytes.insert(bytes.end(),
                         {packed::vibrato, low(limit), high(limit), low(step), high(step)});
            break;
        }
        case CommandKind::Jump:
            bytes.insert(bytes.end(), {packed::jump, low(2 * a + 1), low(a)});
            break;
        case CommandKind::Width:
            bytes.insert(bytes.end(), {packed::width, low(a), high(a)});
            break;
        case CommandKind::Cutoff:
            bytes.insert(bytes.end(),
                         {packed::cutoff, low(a << cutoffFraction), high(a << cutoffFraction),
                          byteIn(b, 0, 255, "a cutoff glide's ticks")});
            break;
        case CommandKind::Resonance:
            bytes.insert(bytes.end(), {packed::resonance, low(a << resonanceShift)});
            break;
        case CommandKind::Mode:
            bytes.insert(bytes.end(), {packed::mode, low(a)});
            break;
        case CommandKind::Volume:
            bytes.insert(bytes.end(), {packed::volume, low(a << volumeFraction),
                                       byteIn(b, 0, 255, "a volume glide's ticks")});
            break;
        }
    }
}

Bytes Packer::packPattern(const Pattern& pattern)
{
    Bytes bytes;
    int row = 0;
    auto rest = [&](int rows) {
        for (; rows > 0; rows -= maxRestRows)
            bytes.push_back(
                static_cast<std::uint8_t>(packed::rest + std::min(rows, maxRestRows) - 1));
    };
    for (const Cell& cell : pattern.cells) {
        if (cell.row >= pattern.length)
            break;
        rest(cell.row - row);
        packCommands(cell, bytes);
        switch (cell.noteKind) {
        case Cell::Note::On:
            bytes.push_back(
                static_cast<std::uint8_t>(tableNote(cell.note, "pattern " + pattern.name)));
            bytes.push_back(static_cast<std::uint8_t>(cell.instrument));
            break;
        case Cell::Note::Off:
            bytes.push_back(packed::noteOff);
            break;
        case Cell::Note::None:
            bytes.push_back(packed::noNote);
            break;
        }
        row = cell.row + 1;
    }
    rest(pattern.length - row);
    bytes.push_back(packed::patternEnd);
    return bytes;
}

int Packer::pulseProgramOf(const Instrument& in)
{
    if (!in.pulseSet)
        return packed::noPulse;
    const auto key = std::make_tuple(in.pulseStart, in.pulseSpeed, in.pulseLow, in.pulseHigh);
    if (const auto found = programStart.find(key); found != programStart.end())
        return found->second;
    const int base = static_cast<int>(out.pulseA.size());
    for (const PulseStep& step :
         pulseProgram(in.pulseStart, in.pulseSpeed, in.pulseLow, in.pulseHigh)) {
        switch (step.kind) {
        case PulseStep::Kind::Add:
            out.pulseA.push_back(static_cast<std::uint8_t>(step.ticks));
            out.pulseB.push_back(byteIn(step.value, -128, 127, "a pulse speed"));
            break;
        case PulseStep::Kind::Set:
            out.pulseA.push_back(static_cast<std::uint8_t>(packed::pulseSet | step.value >> 8));
            out.pulseB.push_back(low(step.value));
            break;
        case PulseStep::Kind::Jump:
            out.pulseA.push_back(packed::pulseJump);
            out.pulseB.push_back(static_cast<std::uint8_t>(base + step.value));
            break;
        }
    }
    if (out.pulseA.size() > maxTableSize)
        throw PackError("the pulse programs take more than 255 steps");
    programStart[key] = base;
    return base;
}

void Packer::packInstrument(const Instrument& in)
{
    std::array<std::uint8_t, packed::instrumentSize> bytes{};
    const std::string name = "instrument " + in.name;
    const int start = static_cast<int>(out.waveForms.size());
    for (const WaveStep& step : in.wave) {
        if (step.waveform & packed::waveJump)
            throw PackError(name + ": a wave step opens the gate");
        out.waveForms.push_back(step.waveform);
        out.waveNotes.push_back(
            step.fixedPitch
                ? static_cast<std::uint8_t>(packed::fixedNote |
                                            tableNote(step.semitones, name, tableNotes - 2))
                : static_cast<std::uint8_t>(
                      byteIn(step.semitones, -64, 63, name + ": a wave offset") & 0x7F));
    }
    const int loop = in.waveLoop >= 0 ? in.waveLoop : static_cast<int>(in.wave.size()) - 1;
    out.waveForms.push_back(packed::waveJump);
    out.waveNotes.push_back(static_cast<std::uint8_t>(start + loop));
    if (out.waveForms.size() > maxTableSize)
        throw PackError("the wave tables take more than 255 steps");

    const int limit = vibratoLimit(in.vibratoDepth), step = vibratoStep(limit, in.vibratoPeriod);
    bytes[packed::attackDecay] = in.attackDecay;
    bytes[packed::sustainRelease] = in.sustainRelease;
    bytes[packed::waveStart] = static_cast<std::uint8_t>(start);
    bytes[packed::pulseProgram] = static_cast<std::uint8_t>(pulseProgramOf(in));
    bytes[packed::pulseStartLow] = low(in.pulseStart);
    bytes[packed::pulseStartHigh] = high(in.pulseStart);
    bytes[packed::flags] = in.filtered ? packed::filteredFlag : 0;
    bytes[packed::hardRestart] = byteIn(
        in.hardRestart, 0, std::min(fetchAhead, song.ticksPerRow - 1), name + ": hard restart");
    bytes[packed::gateTicks] = byteIn(in.gateTicks, 0, 255, name + ": gate ticks");
    bytes[packed::vibratoDelay] = byteIn(in.vibratoDelay, 0, 255, name + ": vibrato delay");
    bytes[packed::vibratoLimitLow] = low(limit);
    bytes[packed::vibratoLimitHigh] = high(limit);
    bytes[packed::vibratoStepLow] = low(step);
    bytes[packed::vibratoStepHigh] = high(step);
    out.instruments.push_back(bytes);
}

PackedSong Packer::run()
{
    if (song.ticksPerRow <= fetchAhead)
        throw PackError("a row needs at least 3 ticks");
    const long rows = songRows(song);
    if (rows > 0xFFFF)
        throw PackError("the song has more than 65535 rows");
    out.timerLatch = timerCycles(song) - 1;  // the CIA timer's period is its latch + 1
    out.ticksPerRow = song.ticksPerRow;
    out.rows = static_cast<int>(rows);
    for (const Instrument& in : song.instruments)
        packInstrument(in);
    for (int track = 0; track < packed::tracks; ++track) {
        const std::vector<OrderEntry>& order = track < voiceCount ? song.voices[track] : song.chip;
        for (const OrderEntry& entry : order) {
            auto slot = patternSlot.find(entry.pattern);
            if (slot == patternSlot.end()) {
                slot =
                    patternSlot.emplace(entry.pattern, static_cast<int>(out.patterns.size())).first;
                out.patterns.push_back(
                    packPattern(song.patterns[static_cast<std::size_t>(entry.pattern)]));
            }
            for (const Cell& cell : song.patterns[static_cast<std::size_t>(entry.pattern)].cells)
                if (cell.noteKind == Cell::Note::On)
                    tableNote(cell.note + entry.transpose,
                              "pattern " +
                                  song.patterns[static_cast<std::size_t>(entry.pattern)].name +
                                  " transposed",
                              tableNotes - 2);
            out.orders[track].push_back(byteIn(slot->second, 0, 254, "a pattern number"));
            out.orders[track].push_back(byteIn(entry.transpose, -128, 127, "a transposition"));
        }
        out.orders[track].push_back(packed::orderEnd);
    }
    return out;
}

std::string byteLines(const std::vector<std::uint8_t>& bytes)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text << (i % 16 == 0 ? (i == 0 ? "        !byte " : "\n        !byte ") : ", ")
             << static_cast<int>(bytes[i]);
    }
    if (bytes.empty())
        text << "        ; (none)";
    return text.str() + "\n";
}

}  // namespace

std::size_t PackedSong::bytes() const
{
    constexpr std::size_t header = 5 + 2 * 11;
    std::size_t total = header + waveForms.size() + waveNotes.size() + pulseA.size() +
                        pulseB.size() + instruments.size() * packed::instrumentSize +
                        2 * patterns.size();
    for (const auto& order : orders)
        total += order.size();
    for (const auto& pattern : patterns)
        total += pattern.size();
    return total;
}

PackedSong pack(const Song& song)
{
    return Packer(song).run();
}

std::string assemblerSource(const PackedSong& song, const std::string& label)
{
    std::ostringstream text;
    const std::string l = label + "_";
    text << "; " << label
         << ": packed by quorel-pack from the song text; the replay routine reads it.\n"
         << label << "\n"
         << "        !byte " << (song.timerLatch & 0xFF) << ", " << (song.timerLatch >> 8) << ", "
         << song.ticksPerRow << ", " << (song.rows & 0xFF) << ", " << (song.rows >> 8) << "\n"
         << "        !word " << l << "order0, " << l << "order1, " << l << "order2, " << l
         << "order3\n"
         << "        !word " << l << "patternsLow, " << l << "patternsHigh, " << l
         << "instruments, " << l << "waveForms, " << l << "waveNotes, " << l << "pulseA, " << l
         << "pulseB\n";
    for (int track = 0; track < packed::tracks; ++track)
        text << l << "order" << track << "\n" << byteLines(song.orders[track]);
    text << l << "patternsLow\n";
    for (std::size_t i = 0; i < song.patterns.size(); ++i)
        text << "        !byte <" << l << "pattern" << i << "\n";
    text << l << "patternsHigh\n";
    for (std::size_t i = 0; i < song.patterns.size(); ++i)
        text << "        !byte >" << l << "pattern" << i << "\n";
    for (std::size_t i = 0; i < song.patterns.size(); ++i)
        text << l << "pattern" << i << "\n" << byteLines(song.patterns[i]);
    text << l << "instruments\n";
    for (const auto& in : song.instruments)
        text << byteLines({in.begin(), in.end()});
    text << l << "waveForms\n"
         << byteLines(song.waveForms) << l << "waveNotes\n"
         << byteLines(song.waveNotes);
    text << l << "pulseA\n" << byteLines(song.pulseA) << l << "pulseB\n" << byteLines(song.pulseB);
    return text.str();
}

}  // namespace music
