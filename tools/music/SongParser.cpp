#include "SongParser.hpp"

#include "SidChip.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace music {
namespace {

using Words = std::vector<std::string>;

// Which commands a pattern row can carry: voice commands play on the three voices only, chip
// commands on the chip's order list only.
struct CommandForm {
    const char* word;
    CommandKind kind;
    // The fewest and the most values that may follow the word; where the two differ, the later
    // value is optional.
    int least, most;  // values
    // Inclusive bounds of a value. They do not apply to a mode, which is a word, nor to the glide
    // time of cutoff and vol.
    double low, high;
    bool forChip;
};

constexpr CommandForm commandForms[] = {
    {"arp", CommandKind::Arpeggio, 2, 2, 0, 24, false},
    {"slide", CommandKind::Slide, 1, 1, 1, 255, false},
    {"vib", CommandKind::Vibrato, 2, 2, 0, 255, false},
    {"jump", CommandKind::Jump, 1, 1, 0, 24, false},
    {"pw", CommandKind::Width, 1, 1, 0, 4095, false},
    {"cutoff", CommandKind::Cutoff, 1, 2, 0, 2047, true},
    {"res", CommandKind::Resonance, 1, 1, 0, 15, true},
    {"mode", CommandKind::Mode, 1, 1, 0, 0, true},
    {"vol", CommandKind::Volume, 1, 2, 0, 15, true},
};
constexpr int maxGlideTicks = 10000;

// Where a pattern may play, settled by its rows. Any is left for a pattern without notes,
// gate-offs or commands, which both kinds of order list accept.
enum class PatternUse { Any, Voice, Chip };

bool isNumber(const std::string& word)
{
    // The word is a number if strtod uses up all of it. An empty word also leaves end at the
    // terminator, hence the separate test.
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && *end == '\0';
}

constexpr int maxRows = 4096;  // a pattern longer than this is a typing error

class Parser {
public:
    Parser(const std::string& text, const std::string& name) : input(text), file(name) {}
    Song run();

private:
    std::istringstream input;
    std::string file;
    // Counts blank and comment lines too, so that it matches the file. Some faults show only
    // later, and their checks set it back to an earlier line before calling fail.
    int lineNumber = 0;
    Song song;
    // Names to positions in song.instruments and song.patterns. Positions, unlike pointers, stay
    // right while those vectors grow.
    std::map<std::string, int> instrumentIndex, patternIndex;
    std::map<int, PatternUse> patternUse;  // pattern index -> the order lists it can play on
    int orderLastLine[voiceCount + 1] = {0, 0, 0, 0};  // the line that last added to each list

    // Does not return, so code after a failed check can rely on the check: waveStep and readCell
    // use a map iterator right after failing on end().
    [[noreturn]] void fail(const std::string& problem) const
    {
        throw SongError(file + ":" + std::to_string(lineNumber) + ": " + problem);
    }
    bool nextLine(Words& words);
    double number(const std::string& word, double low, double high) const;
    int integer(const std::string& word, int low, int high) const;
    void expectCount(const Words& words, std::size_t low, std::size_t high) const;
    // Hands each line of a block to eachLine up to the block's 'end'; a block left open is
    // reported at its header's line.
    template <typename EachLine>
    void readBlock(const std::string& block, EachLine eachLine)
    {
        const int headerLine = lineNumber;
        Words words;
        while (nextLine(words)) {
            if (words[0] == "end")
                return;
            eachLine(words);
        }
        lineNumber = headerLine;
        fail(block + " has no 'end'");
    }

    void readInstrument(const Words& header);
    void readInstrumentLine(Instrument& in, const Words& words);
    WaveStep waveStep(const std::string& word) const;
    void readPattern(const Words& header);
    Cell readCell(const Words& words, const Pattern& pattern, bool& forChip, bool& forVoice) const;
    void readOrder(const Words& words, bool chip);
    std::vector<OrderEntry>& orderList(int index)
    {
        return index < voiceCount ? song.voices[index] : song.chip;
    }
};

bool Parser::nextLine(Words& words)
{
    std::string line;
    while (std::getline(input, line)) {
        ++lineNumber;
        // A comment is a word starting with '#', so that sharps like "G#5" stay notes.
        for (std::size_t hash = line.find('#'); hash != std::string::npos;
             hash = line.find('#', hash + 1)) {
            if (hash == 0 || std::isspace(static_cast<unsigned char>(line[hash - 1]))) {
                line.erase(hash);
                break;
            }
        }
        std::istringstream split(line);
        words.clear();
        for (std::string word; split >> word;)
            words.push_back(word);
        if (!words.empty())
            return true;
    }
    return false;
}

double Parser::number(const std::string& word, double low, double high) const
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0')
        fail("'" + word + "' is not a number");
    if (value < low || value > high) {
        std::ostringstream range;
        range << "'" << word << "' is outside " << low << " to " << high;
        fail(range.str());
    }
    return value;
}

int Parser::integer(const std::string& word, int low, int high) const
{
    const double value = number(word, low, high);
    if (value != static_cast<int>(value))
        fail("'" + word + "' is not a whole number");
    return static_cast<int>(value);
}

// low and high count the keyword as well, so the message takes one off: 2 and 5 for 'pulse' read
// as "takes 1 to 4 values".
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
        } else if (key == "ticks") {
            expectCount(words, 2, 2);
            song.ticksPerRow = integer(words[1], 1, 32);
        } else if (key == "frames") {
            expectCount(words, 2, 2);
            song.frames = integer(words[1], 1, 100000000);
            haveFrames = true;
        } else if (key == "instrument") {
            readInstrument(words);
        } else if (key == "pattern") {
            readPattern(words);
        } else if (key == "voice" || key == "chip") {
            readOrder(words, key == "chip");
        } else {
            fail("unknown keyword '" + key + "'");
        }
    }
    if (!haveTempo || !haveFrames) {
        lineNumber = std::max(lineNumber, 1);
        fail("the song needs both 'tempo' and 'frames'");
    }
    // Every row of every order list must start inside the song.
    for (int list = 0; list <= voiceCount; ++list) {
        long rows = 0;
        for (const OrderEntry& entry : orderList(list))
            rows += song.patterns[static_cast<std::size_t>(entry.pattern)].length;
        if (rows > songRows(song)) {
            lineNumber = orderLastLine[list];
            fail((list < voiceCount ? "voice " + std::to_string(list + 1)
                                    : std::string("the chip")) +
                 " runs " + std::to_string(rows) + " rows, past the end of the song");
        }
    }
    return song;
}

void Parser::readInstrument(const Words& header)
{
    expectCount(header, 2, 2);
    if (instrumentIndex.count(header[1]))
        fail("instrument '" + header[1] + "' is defined twice");
    Instrument in;
    in.name = header[1];
    readBlock("instrument '" + in.name + "'",
              [&](const Words& words) { readInstrumentLine(in, words); });
    if (in.hardRestart >= song.ticksPerRow)
        fail("instrument '" + in.name + "': its hard restart must be shorter than a row");
    instrumentIndex[in.name] = static_cast<int>(song.instruments.size());
    song.instruments.push_back(in);
}

void Parser::readInstrumentLine(Instrument& in, const Words& words)
{
    const std::string& key = words[0];
    if (key == "adsr") {
        expectCount(words, 5, 5);
        in.attackDecay =
            static_cast<std::uint8_t>(integer(words[1], 0, 15) << 4 | integer(words[2], 0, 15));
        in.sustainRelease =
            static_cast<std::uint8_t>(integer(words[3], 0, 15) << 4 | integer(words[4], 0, 15));
    } else if (key == "wave") {
        expectCount(words, 2, 130);
        in.wave.clear();
        in.waveLoop = -1;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "loop") {
                if (i + 2 != words.size())
                    fail("'loop' takes the one step to go back to, at the end");
                in.waveLoop = integer(words[i + 1], 0, static_cast<int>(in.wave.size()) - 1);
                break;
            }
            in.wave.push_back(waveStep(words[i]));
        }
        if (in.wave.empty())
            fail("'wave' needs at least one step");
    } else if (key == "pulse") {
        expectCount(words, 2, 5);
        if (words.size() == 4)
            fail("'pulse' takes START [SPEED [LOW HIGH]]");
        in.pulseSet = true;
        in.pulseStart = integer(words[1], 0, 4095);
        if (words.size() >= 3)
            in.pulseSpeed = integer(words[2], -2048, 2048);
        if (words.size() == 5) {
            in.pulseLow = integer(words[3], 0, 4095);
            in.pulseHigh = integer(words[4], in.pulseLow, 4095);
            if (in.pulseStart < in.pulseLow || in.pulseStart > in.pulseHigh)
                fail("the pulse starts outside its run " + words[3] + " to " + words[4]);
        }
    } else if (key == "filter") {
        expectCount(words, 1, 1);
        in.filtered = true;
    } else if (key == "hardrestart") {
        expectCount(words, 2, 2);
        in.hardRestart = integer(words[1], 0, 31);
    } else if (key == "gate") {
        expectCount(words, 2, 2);
        in.gateTicks = integer(words[1], 1, 10000);
    } else if (key == "vibrato") {
        expectCount(words, 4, 4);
        in.vibratoDelay = integer(words[1], 0, 10000);
        in.vibratoDepth = number(words[2], 0, 12);
        in.vibratoPeriod = integer(words[3], 2, 255);
    } else {
        fail("unknown instrument setting '" + key + "'");
    }
}

// "pulse", "saw&tri+12", "tri&ring-5" or "noise@C-7": waveforms, relative to the note or fixed.
WaveStep Parser::waveStep(const std::string& word) const
{
    static const std::map<std::string, std::uint8_t> bits = {
        {"tri", triangleBit}, {"saw", sawBit},   {"pulse", pulseBit}, {"noise", noiseBit},
        {"ring", ringBit},    {"sync", syncBit}, {"test", testBit},   {"off", 0}};
    const std::size_t cut = word.find_first_of("+-@");
    WaveStep step;
    const std::string waveforms = word.substr(0, cut);
    std::istringstream names(waveforms);
    bool any = false;
    for (std::string name; std::getline(names, name, '&');) {
        const auto found = bits.find(name);
        if (found == bits.end())
            fail("unknown waveform '" + name + "' in wave step '" + word + "'");
        step.waveform |= found->second;
        any = true;
    }
    if (!any)
        fail("unknown waveform in wave step '" + word + "'");
    if ((step.waveform & noiseBit) && (step.waveform & (triangleBit | sawBit | pulseBit)))
        fail("wave step '" + word +
             "' combines noise with another waveform, which locks the noise up");
    if (cut == std::string::npos)
        return step;
    if (word[cut] == '@') {
        step.fixedPitch = true;
        step.semitones = noteNumber(word.substr(cut + 1));
        if (step.semitones < 0)
            fail("unknown note '" + word.substr(cut + 1) + "' in wave step '" + word + "'");
    } else {
        step.semitones = integer(word.substr(cut + (word[cut] == '+' ? 1 : 0)), -96, 96);
    }
    return step;
}

void Parser::readPattern(const Words& header)
{
    expectCount(header, 3, 3);
    if (patternIndex.count(header[1]))
        fail("pattern '" + header[1] + "' is defined twice");
    Pattern pattern;
    pattern.name = header[1];
    pattern.length = integer(header[2], 1, maxRows);
    bool forChip = false, forVoice = false;
    readBlock("pattern '" + pattern.name + "'", [&](const Words& words) {
        Cell cell = readCell(words, pattern, forChip, forVoice);
        if (forChip && forVoice)
            fail("pattern '" + pattern.name + "' mixes notes with chip commands");
        for (const Cell& other : pattern.cells)
            if (other.row == cell.row)
                fail("row " + std::to_string(cell.row) + " is given twice");
        pattern.cells.push_back(cell);
    });
    std::sort(pattern.cells.begin(), pattern.cells.end(),
              [](const Cell& a, const Cell& b) { return a.row < b.row; });
    const int index = static_cast<int>(song.patterns.size());
    patternIndex[pattern.name] = index;
    patternUse[index] = forChip ? PatternUse::Chip : forVoice ? PatternUse::Voice : PatternUse::Any;
    song.patterns.push_back(pattern);
}

// ROW NOTE [INSTRUMENT] [COMMAND VALUES...]; NOTE is a note name, "===" (gate off) or "..." (none).
Cell Parser::readCell(const Words& words, const Pattern& pattern, bool& forChip,
                      bool& forVoice) const
{
    if (words.size() < 2)
        fail("a row needs a note, '===' or '...'");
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
        if (cell.note < 0)
            fail("unknown note '" + words[1] + "'");
        if (words.size() < 3)
            fail("note " + words[1] + " needs an instrument");
        const auto found = instrumentIndex.find(words[2]);
        if (found == instrumentIndex.end())
            fail("unknown instrument '" + words[2] + "'");
        cell.noteKind = Cell::Note::On;
        cell.instrument = found->second;
        forVoice = true;
        at = 3;
    }
    while (at < words.size()) {
        const CommandForm* form = nullptr;
        for (const CommandForm& candidate : commandForms)
            if (words[at] == candidate.word)
                form = &candidate;
        if (form == nullptr)
            fail("unknown command '" + words[at] + "'");
        // A command's values run up to the next word that is not a number; a mode is one word.
        int given = 0;
        while (at + 1 + given < words.size() && given < form->most &&
               (form->kind == CommandKind::Mode || isNumber(words[at + 1 + given])))
            ++given;
        if (given < form->least)
            fail("command '" + words[at] + "' takes " + std::to_string(form->least) +
                 (form->most > form->least ? " or " + std::to_string(form->most) : std::string()) +
                 " values");
        Command command{form->kind};
        if (form->kind == CommandKind::Mode) {
            const int bands = filterBands(words[at + 1]);
            if (bands < 0)
                fail("unknown filter mode '" + words[at + 1] +
                     "' (lp, bp, hp, off or a join like lp+hp)");
            command.args[0] = bands;
        } else {
            for (int i = 0; i < given; ++i) {
                const bool glide = i == 1 && (form->kind == CommandKind::Cutoff ||
                                              form->kind == CommandKind::Volume);
                command.args[i] = glide ? integer(words[at + 1 + i], 0, maxGlideTicks)
                                        : number(words[at + 1 + i], form->low, form->high);
            }
        }
        (form->forChip ? forChip : forVoice) = true;
        cell.commands.push_back(command);
        at += 1 + static_cast<std::size_t>(given);
    }
    return cell;
}

// voice N ENTRY...; chip ENTRY... Each ENTRY is PATTERN, PATTERN+T or PATTERN-T (transposed),
// optionally followed by *N (repeated).
void Parser::readOrder(const Words& words, bool chip)
{
    const std::size_t first = chip ? 1 : 2;
    if (words.size() <= first)
        fail("'" + words[0] + "' needs " + (chip ? "" : "a voice and ") + "at least one pattern");
    const int list = chip ? voiceCount : integer(words[1], 1, voiceCount) - 1;
    orderLastLine[list] = lineNumber;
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
        if (pattern == patternIndex.end())
            fail("unknown pattern '" + entry + "'");
        const PatternUse use = patternUse.at(pattern->second);
        if (chip && use == PatternUse::Voice)
            fail("pattern '" + entry + "' plays notes or voice commands on the chip's list");
        if (!chip && use == PatternUse::Chip)
            fail("pattern '" + entry + "' has chip commands on a voice");
        for (int r = 0; r < repeat; ++r)
            orderList(list).push_back({pattern->second, transpose});
    }
}

}  // namespace

int noteNumber(const std::string& name)
{
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() != 3 || name[0] < 'A' || name[0] > 'G' || name[2] < '0' || name[2] > '8')
        return -1;
    int offset = 0;
    if (name[1] == '#')
        offset = 1;
    else if (name[1] == 'b')
        offset = -1;
    else if (name[1] != '-')
        return -1;
    return (name[2] - '0' + 1) * 12 + semitone[name[0] - 'A'] + offset;
}

int filterBands(const std::string& word)
{
    static const std::map<std::string, int> bands = {
        {"lp", 0x10}, {"bp", 0x20}, {"hp", 0x40}, {"off", 0}};
    int bits = 0;
    std::istringstream parts(word);
    bool any = false;
    for (std::string part; std::getline(parts, part, '+');) {
        const auto found = bands.find(part);
        if (found == bands.end())
            return -1;
        bits |= found->second;
        any = true;
    }
    return any ? bits : -1;
}

long songRows(const Song& song)
{
    const std::int64_t perMinute = std::int64_t{song.tempo} * song.rowsPerBeat;
    // Multiplied in 64 bits before dividing: 100000000 frames at tempo 400 are beyond 32 bits, and
    // a row need not be a whole number of samples.
    const std::int64_t samplesTimesRows = std::int64_t{song.frames} * perMinute;
    const std::int64_t perRow = std::int64_t{sampleRate} * 60;
    // Adding perRow - 1 rounds up, so a song that ends inside a row counts that row.
    return static_cast<long>((samplesTimesRows + perRow - 1) / perRow);
}

Song parseSong(const std::string& text, const std::string& name)
{
    return Parser(text, name).run();
}

Song readSong(const std::string& path)
{
    // A folder opens as an empty stream, which would be read as a song missing everything.
    if (std::filesystem::is_directory(path))
        throw SongError(path + ":0: is a folder, not a song");
    std::ifstream file(path);
    if (!file)
        throw SongError(path + ":0: cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return parseSong(text.str(), path);
}

}  // namespace music
