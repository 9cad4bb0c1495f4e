#include "SongParser.hpp"

#include "Sequencer.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace music {
namespace {

using Words = std::vector<std::string>;

// The one statement of which commands belong to the master track: a mix command is allowed
// there only, and the master track allows nothing else.
struct CommandForm {
    const char* word;
    CommandKind kind;
    int arguments;
    bool forMaster;
};

constexpr CommandForm commandForms[] = {
    {"vol", CommandKind::Volume, 1, false},   {"vib", CommandKind::Vibrato, 2, false},
    {"arp", CommandKind::Arpeggio, 2, false}, {"slide", CommandKind::Slide, 1, false},
    {"jump", CommandKind::Jump, 1, false},    {"cut", CommandKind::Cutoff, 1, false},
    {"pan", CommandKind::Pan, 1, false},      {"crush", CommandKind::Crush, 2, true},
    {"stutter", CommandKind::Stutter, 1, true}, {"clean", CommandKind::Clean, 0, true},
    {"level", CommandKind::Level, 2, true},
};

// Which track a pattern can play on, from what its rows hold.
enum class PatternUse { Any, Voice, Master };

constexpr int maxRows = 4096;  // a pattern longer than this is a typing error

class Parser {
public:
    Parser(const std::string& text, const std::string& name) : input(text), file(name) {}
    Song run();

private:
    std::istringstream input;
    std::string file;
    int lineNumber = 0;
    Song song;
    std::map<std::string, int> instrumentIndex, patternIndex, trackIndex;
    std::map<int, PatternUse> patternUse;  // pattern index -> the tracks it can play on
    std::map<int, int> trackLastLine;  // track index -> the line that last added to it

    [[noreturn]] void fail(const std::string& problem) const
    {
        throw SongError(file + ":" + std::to_string(lineNumber) + ": " + problem);
    }
    bool nextLine(Words& words);
    double number(const std::string& word, double low, double high) const;
    int integer(const std::string& word, int low, int high) const;
    void expectCount(const Words& words, std::size_t low, std::size_t high) const;

    void readInstrument(const Words& header);
    void readInstrumentLine(Instrument& in, const Words& words);
    WaveStep waveStep(const std::string& word) const;
    void readPattern(const Words& header);
    Cell readCell(const Words& words, const Pattern& pattern, bool& forMaster, bool& forVoice) const;
    void readTrack(const Words& words, bool master);
    void readEcho(const Words& words);
};

bool Parser::nextLine(Words& words)
{
    std::string line;
    while (std::getline(input, line)) {
        ++lineNumber;
        // A comment is a word starting with '#', so that sharps like "G#5" stay notes.
        for (std::size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
            if (hash == 0 || std::isspace(static_cast<unsigned char>(line[hash - 1]))) {
                line.erase(hash);
                break;
            }
        }
        std::istringstream split(line);
        words.clear();
        for (std::string word; split >> word;) words.push_back(word);
        if (!words.empty()) return true;
    }
    return false;
}

double Parser::number(const std::string& word, double low, double high) const
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0') fail("'" + word + "' is not a number");
    if (value < low || value > high)
        fail("'" + word + "' is outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

int Parser::integer(const std::string& word, int low, int high) const
{
    const double value = number(word, low, high);
    if (value != static_cast<int>(value)) fail("'" + word + "' is not a whole number");
    return static_cast<int>(value);
}

void Parser::expectCount(const Words& words, std::size_t low, std::size_t high) const
{
    if (words.size() < low || words.size() > high)
        fail("'" + words[0] + "' takes " + std::to_string(low - 1) +
             (high > low ? " to " + std::to_string(high - 1) : std::string()) + " values");
}

Song Parser::run()
{
    Words words;
    bool haveTempo = false, haveFrames = false;
    while (nextLine(words)) {
        const std::string& key = words[0];
        if (key == "tempo") {
            expectCount(words, 2, 2);
            song.tempo = integer(words[1], 20, 400);
            haveTempo = true;
        } else if (key == "frames") {
            expectCount(words, 2, 2);
            song.frames = integer(words[1], 1, 100000000);
            haveFrames = true;
        } else if (key == "gain") {
            expectCount(words, 2, 2);
            song.gain = static_cast<float>(number(words[1], 0.0, 4.0));
        } else if (key == "instrument") {
            readInstrument(words);
        } else if (key == "pattern") {
            readPattern(words);
        } else if (key == "track" || key == "master") {
            readTrack(words, key == "master");
        } else if (key == "echo") {
            readEcho(words);
        } else {
            fail("unknown keyword '" + key + "'");
        }
    }
    if (!haveTempo || !haveFrames) {
        lineNumber = std::max(lineNumber, 1);
        fail("the song needs both 'tempo' and 'frames'");
    }
    // Every row of every track must start inside the song.
    for (const auto& [index, line] : trackLastLine) {
        long rows = 0;
        for (const OrderEntry& entry : song.tracks[static_cast<std::size_t>(index)].order)
            rows += song.patterns[static_cast<std::size_t>(entry.pattern)].length;
        if (rows > 0 && rowStart(rows - 1, song.tempo, song.rowsPerBeat) >= song.frames) {
            lineNumber = line;
            fail("track '" + song.tracks[static_cast<std::size_t>(index)].name + "' runs " + std::to_string(rows) +
                 " rows, past the end of the song");
        }
    }
    return song;
}

void Parser::readInstrument(const Words& header)
{
    expectCount(header, 2, 2);
    if (instrumentIndex.count(header[1])) fail("instrument '" + header[1] + "' is defined twice");
    Instrument in;
    in.name = header[1];
    const int headerLine = lineNumber;
    Words words;
    while (nextLine(words)) {
        if (words[0] == "end") {
            instrumentIndex[in.name] = static_cast<int>(song.instruments.size());
            song.instruments.push_back(in);
            return;
        }
        readInstrumentLine(in, words);
    }
    lineNumber = headerLine;
    fail("instrument '" + in.name + "' has no 'end'");
}

void Parser::readInstrumentLine(Instrument& in, const Words& words)
{
    const std::string& key = words[0];
    if (key == "adsr") {
        expectCount(words, 5, 5);
        in.envelope = {integer(words[1], 0, 15), integer(words[2], 0, 15), integer(words[3], 0, 15),
                       integer(words[4], 0, 15)};
    } else if (key == "wave") {
        expectCount(words, 2, 66);
        in.waveTable.clear();
        in.waveLoop = -1;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "loop") {
                if (i + 2 != words.size()) fail("'loop' takes the one step to go back to, at the end");
                in.waveLoop = integer(words[i + 1], 0, static_cast<int>(in.waveTable.size()) - 1);
                break;
            }
            in.waveTable.push_back(waveStep(words[i]));
        }
        if (in.waveTable.empty()) fail("'wave' needs at least one step");
    } else if (key == "speed") {
        expectCount(words, 2, 2);
        in.waveSpeed = integer(words[1], 1, 50);
    } else if (key == "pulse") {
        expectCount(words, 2, 5);
        if (words.size() == 4) fail("'pulse' takes WIDTH [SWEEP [MIN MAX]]");
        in.pulseWidth = static_cast<float>(number(words[1], 0.01, 0.99));
        if (words.size() >= 3) in.pulseSweep = static_cast<float>(number(words[2], -0.5, 0.5));
        if (words.size() == 5) {
            in.pulseMin = static_cast<float>(number(words[3], 0.01, 0.99));
            in.pulseMax = static_cast<float>(number(words[4], in.pulseMin, 0.99));
        }
    } else if (key == "filter") {
        expectCount(words, 6, 6);
        static const std::map<std::string, FilterMode> modes = {
            {"lp", FilterMode::LowPass}, {"bp", FilterMode::BandPass}, {"hp", FilterMode::HighPass}};
        const auto mode = modes.find(words[1]);
        if (mode == modes.end()) fail("unknown filter mode '" + words[1] + "' (lp, bp or hp)");
        in.filterMode = mode->second;
        in.cutoffFrom = static_cast<float>(number(words[2], 20, 18000));
        in.cutoffTo = static_cast<float>(number(words[3], 20, 18000));
        in.cutoffTicks = integer(words[4], 0, 10000);
        in.resonance = static_cast<float>(number(words[5], 0, 1));
    } else if (key == "vibrato") {
        expectCount(words, 4, 4);
        in.vibratoDelay = integer(words[1], 0, 10000);
        in.vibratoDepth = static_cast<float>(number(words[2], 0, 12));
        in.vibratoRate = static_cast<float>(number(words[3], 0.1, 25));
    } else if (key == "sync") {
        expectCount(words, 4, 4);
        in.syncFrom = number(words[1], 0.25, 16);
        in.syncTo = number(words[2], 0.25, 16);
        in.syncTicks = integer(words[3], 0, 10000);
    } else if (key == "ring") {
        expectCount(words, 2, 2);
        in.ringRatio = number(words[1], 0.01, 16);
    } else if (key == "hold") {
        expectCount(words, 2, 2);
        in.holdTicks = integer(words[1], 1, 10000);
    } else if (key == "gap") {
        expectCount(words, 2, 2);
        in.gapTicks = integer(words[1], 1, 50);
    } else if (key == "volume") {
        expectCount(words, 2, 2);
        in.volume = static_cast<float>(number(words[1], 0, 1));
    } else if (key == "pan") {
        expectCount(words, 2, 2);
        in.pan = static_cast<float>(number(words[1], -1, 1));
    } else {
        fail("unknown instrument setting '" + key + "'");
    }
}

// "pulse", "saw+12", "tri-5" or "noise@C-7": a waveform, relative to the note or fixed.
WaveStep Parser::waveStep(const std::string& word) const
{
    static const std::map<std::string, Wave> waves = {{"tri", Wave::Triangle}, {"saw", Wave::Saw},
        {"pulse", Wave::Pulse}, {"noise", Wave::Noise}, {"off", Wave::Silent}};
    const std::size_t cut = word.find_first_of("+-@");
    const auto wave = waves.find(word.substr(0, cut));
    if (wave == waves.end()) fail("unknown waveform in wave step '" + word + "'");
    WaveStep step;
    step.wave = wave->second;
    if (cut == std::string::npos) return step;
    if (word[cut] == '@') {
        step.fixedPitch = true;
        step.note = noteNumber(word.substr(cut + 1));
        if (step.note < 0) fail("unknown note '" + word.substr(cut + 1) + "' in wave step '" + word + "'");
    } else {
        step.semitones = integer(word.substr(cut + (word[cut] == '+' ? 1 : 0)), -96, 96);
    }
    return step;
}

void Parser::readPattern(const Words& header)
{
    expectCount(header, 3, 3);
    if (patternIndex.count(header[1])) fail("pattern '" + header[1] + "' is defined twice");
    Pattern pattern;
    pattern.name = header[1];
    pattern.length = integer(header[2], 1, maxRows);
    const int headerLine = lineNumber;
    bool forMaster = false, forVoice = false;
    Words words;
    while (nextLine(words)) {
        if (words[0] == "end") {
            std::sort(pattern.cells.begin(), pattern.cells.end(),
                      [](const Cell& a, const Cell& b) { return a.row < b.row; });
            const int index = static_cast<int>(song.patterns.size());
            patternIndex[pattern.name] = index;
            patternUse[index] = forMaster ? PatternUse::Master : forVoice ? PatternUse::Voice : PatternUse::Any;
            song.patterns.push_back(pattern);
            return;
        }
        Cell cell = readCell(words, pattern, forMaster, forVoice);
        if (forMaster && forVoice) fail("pattern '" + pattern.name + "' mixes notes with mix commands");
        for (const Cell& other : pattern.cells)
            if (other.row == cell.row) fail("row " + std::to_string(cell.row) + " is given twice");
        pattern.cells.push_back(cell);
    }
    lineNumber = headerLine;
    fail("pattern '" + pattern.name + "' has no 'end'");
}

// ROW NOTE [INSTRUMENT] [COMMAND VALUES...]; NOTE is a note name, "===" (gate off) or "..." (none).
Cell Parser::readCell(const Words& words, const Pattern& pattern, bool& forMaster, bool& forVoice) const
{
    if (words.size() < 2) fail("a row needs a note, '===' or '...'");
    Cell cell;
    cell.row = integer(words[0], 0, maxRows);
    if (cell.row >= pattern.length)
        fail("row " + words[0] + " is outside pattern '" + pattern.name + "' of " +
             std::to_string(pattern.length) + " rows");
    std::size_t at = 2;
    if (words[1] == "===") {
        cell.noteKind = Cell::Note::Off;
        forVoice = true;
    } else if (words[1] != "...") {
        cell.note = noteNumber(words[1]);
        if (cell.note < 0) fail("unknown note '" + words[1] + "'");
        if (words.size() < 3) fail("note " + words[1] + " needs an instrument");
        const auto found = instrumentIndex.find(words[2]);
        if (found == instrumentIndex.end()) fail("unknown instrument '" + words[2] + "'");
        cell.noteKind = Cell::Note::On;
        cell.instrument = found->second;
        forVoice = true;
        at = 3;
    }
    while (at < words.size()) {
        const CommandForm* form = nullptr;
        for (const CommandForm& candidate : commandForms)
            if (words[at] == candidate.word) form = &candidate;
        if (form == nullptr) fail("unknown command '" + words[at] + "'");
        if (at + form->arguments >= words.size())
            fail("command '" + words[at] + "' takes " + std::to_string(form->arguments) + " values");
        Command command{form->kind};
        for (int i = 0; i < form->arguments; ++i)
            command.args[i] = static_cast<float>(number(words[at + 1 + i], -1000, 100000));
        (form->forMaster ? forMaster : forVoice) = true;
        cell.commands.push_back(command);
        at += 1 + form->arguments;
    }
    return cell;
}

// track NAME ENTRY...; master ENTRY... Each ENTRY is PATTERN, PATTERN+T or PATTERN-T
// (transposed), optionally followed by *N (repeated). Lines for the same track add up.
void Parser::readTrack(const Words& words, bool master)
{
    const std::string name = master ? "master" : (words.size() > 1 ? words[1] : "");
    const std::size_t first = master ? 1 : 2;
    if (words.size() <= first) fail("'" + words[0] + "' needs at least one pattern");
    auto found = trackIndex.find(name);
    if (found == trackIndex.end()) {
        found = trackIndex.emplace(name, static_cast<int>(song.tracks.size())).first;
        song.tracks.push_back(Track{name, master, {}});
    }
    Track& track = song.tracks[static_cast<std::size_t>(found->second)];
    trackLastLine[found->second] = lineNumber;
    for (std::size_t i = first; i < words.size(); ++i) {
        std::string entry = words[i];
        int repeat = 1;
        if (const std::size_t star = entry.find('*'); star != std::string::npos) {
            repeat = integer(entry.substr(star + 1), 1, maxRows);
            entry = entry.substr(0, star);
        }
        int transpose = 0;
        if (const std::size_t sign = entry.find_first_of("+-"); sign != std::string::npos) {
            transpose = integer(entry.substr(sign + (entry[sign] == '+' ? 1 : 0)), -48, 48);
            entry = entry.substr(0, sign);
        }
        const auto pattern = patternIndex.find(entry);
        if (pattern == patternIndex.end()) fail("unknown pattern '" + entry + "'");
        const PatternUse use = patternUse.at(pattern->second);
        if (master && use == PatternUse::Voice) fail("pattern '" + entry + "' plays notes or voice commands on the master track");
        if (!master && use == PatternUse::Master) fail("pattern '" + entry + "' has mix commands outside the master track");
        for (int r = 0; r < repeat; ++r) track.order.push_back({pattern->second, transpose});
    }
}

// echo NAME SOURCE ROWS VOLUME PAN: NAME plays SOURCE's order list ROWS rows later; whatever
// falls past the end of the song is cut.
void Parser::readEcho(const Words& words)
{
    expectCount(words, 6, 6);
    if (trackIndex.count(words[1])) fail("track '" + words[1] + "' is defined twice");
    const auto source = trackIndex.find(words[2]);
    if (source == trackIndex.end()) fail("unknown track '" + words[2] + "' to echo");
    Track echo = song.tracks[static_cast<std::size_t>(source->second)];
    if (echo.master) fail("the master track cannot be echoed");
    echo.name = words[1];
    echo.delayRows = integer(words[3], 1, maxRows);
    echo.volume = static_cast<float>(number(words[4], 0, 1));
    echo.panSet = true;
    echo.pan = static_cast<float>(number(words[5], -1, 1));
    trackIndex.emplace(echo.name, static_cast<int>(song.tracks.size()));
    song.tracks.push_back(echo);
}

}  // namespace

int noteNumber(const std::string& name)
{
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() != 3 || name[0] < 'A' || name[0] > 'G' || name[2] < '0' || name[2] > '8') return -1;
    int offset = 0;
    if (name[1] == '#') offset = 1;
    else if (name[1] == 'b') offset = -1;
    else if (name[1] != '-') return -1;
    return (name[2] - '0' + 1) * 12 + semitone[name[0] - 'A'] + offset;
}

Song parseSong(const std::string& text, const std::string& name) { return Parser(text, name).run(); }

Song readSong(const std::string& path)
{
    std::ifstream file(path);
    if (!file) throw SongError(path + ":0: cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return parseSong(text.str(), path);
}

}  // namespace music
