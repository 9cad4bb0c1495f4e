// The replay routine, run by the emulator, writes what the sequencer (its model) says, tick by
// tick: in the middle of every tick the chip's 25 registers hold that tick's frame. For both
// subtunes of the committed tune, and for small songs that each play one part of the routine
// (an order list with transpositions and rests, each effect, an instrument's tables, the
// chip's glides), packed and assembled afresh.
#include "Sequencer.hpp"
#include "SidChip.hpp"
#include "SongParser.hpp"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/builders/residfp.h>
#include <sidplayfp/sidplayfp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace music;

constexpr long chunk = 256;    // the engine is never asked for fewer samples at a time
constexpr long startUp = 512;  // the player's start-up, which clears the chip
constexpr long searchLimit = 2 * sampleRate;
constexpr double sampleAt = 0.5;  // of a tick, where the registers are read
constexpr int placingTicks = 32;  // ticks whose starts place the first

std::vector<std::uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays `subtune` of the tune in the emulator and compares the chip's registers in the middle
// of every tick with the model's frames; fails with the first few differences.
void expectFramesPlayed(const std::vector<std::uint8_t>& psid, unsigned subtune,
                        const RegisterFrames& frames, const std::string& what)
{
    SidTune tune(psid.data(), static_cast<std::uint_least32_t>(psid.size()));
    ASSERT_TRUE(tune.getStatus()) << tune.statusString();
    ASSERT_EQ(tune.selectSong(subtune), subtune);
    sidplayfp engine;
    ReSIDfpBuilder chips("player-test");
    chips.create(1);
    SidConfig config = engine.config();
    config.playback = SidConfig::MONO;
    config.defaultC64Model = SidConfig::PAL;
    config.forceC64Model = true;
    config.powerOnDelay = 0;
    config.sidEmulation = &chips;
    ASSERT_TRUE(engine.config(config)) << engine.error();
    ASSERT_TRUE(engine.load(&tune)) << engine.error();

    std::vector<short> buffer(8192);
    std::uint8_t chip[32];
    long played = 0;
    auto playTo = [&](long sample) {
        while (played < sample) {
            const long n =
                std::max(chunk, std::min<long>(static_cast<long>(buffer.size()), sample - played));
            ASSERT_EQ(engine.play(buffer.data(), static_cast<std::uint_least32_t>(n)),
                      static_cast<std::uint_least32_t>(n));
            played += n;
        }
        engine.getSidStatus(0, chip);
    };
    // The song begins when the voices or the filter are first written.
    playTo(startUp);
    while (std::all_of(chip, chip + modeVolume, [](std::uint8_t v) { return v == 0; })) {
        ASSERT_LT(played, searchLimit) << "the song never begins";
        playTo(played + chunk);
    }
    // Its first tick fell within the last chunk. The routine writes a tick's registers in one
    // burst at the tick's start, but a chunk is a third of a tick: each of the next ticks that
    // changes a register shows its start within a chunk too, and as the ticks come at exact
    // intervals, which falls elsewhere in its chunk, the middle of their estimates places the
    // first tick's start well inside a chunk. Half a tick from there is safely inside each
    // tick, whatever the engine's processor runs ahead of the samples.
    const double tickSamples = frames.timerCycles * sampleRate / palCpuClock;
    const double firstGuess = static_cast<double>(played) - chunk / 2.0;
    std::vector<double> starts{firstGuess};
    std::vector<std::pair<long, std::vector<std::uint8_t>>> seen;
    std::vector<std::uint8_t> last(chip, chip + registerCount);
    while (played < firstGuess + placingTicks * tickSamples) {
        playTo(played + chunk);
        std::vector<std::uint8_t> now(chip, chip + registerCount);
        seen.emplace_back(played, now);
        if (now != last) {
            const double start = static_cast<double>(played) - chunk / 2.0;
            starts.push_back(start - std::round((start - firstGuess) / tickSamples) * tickSamples);
        }
        last = now;
    }
    std::nth_element(starts.begin(), starts.begin() + starts.size() / 2, starts.end());
    const double firstTick = starts[starts.size() / 2];
    std::size_t mismatches = 0;
    for (std::size_t tick = 1; tick < frames.ticks.size(); ++tick) {
        const double middle = firstTick + (static_cast<double>(tick) + sampleAt) * tickSamples;
        const std::uint8_t* held = chip;
        if (middle < static_cast<double>(played)) {  // among the chunks seen while placing
            const auto nearest =
                std::min_element(seen.begin(), seen.end(), [&](const auto& a, const auto& b) {
                    return std::abs(a.first - chunk / 2.0 - middle) <
                           std::abs(b.first - chunk / 2.0 - middle);
                });
            held = nearest->second.data();
        } else {
            playTo(std::lround(middle));
        }
        const Frame& want = frames.ticks[tick];
        if (!std::equal(want.begin(), want.end(), held) && ++mismatches <= 3) {
            std::string diff;
            for (int r = 0; r < registerCount; ++r)
                if (want[static_cast<std::size_t>(r)] != held[r])
                    diff += " register " + std::to_string(r) + "=" + std::to_string(held[r]) +
                            " not " + std::to_string(want[static_cast<std::size_t>(r)]);
            ADD_FAILURE() << what << " tick " << tick << ":" << diff;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << frames.ticks.size() << " ticks";
}

struct SubtuneCase {
    const char* song;
    unsigned subtune;
};

void PrintTo(const SubtuneCase& c, std::ostream* out)
{
    *out << c.song;
}

class CommittedTune : public testing::TestWithParam<SubtuneCase> {};

TEST_P(CommittedTune, PlaysTheModelsFramesTickByTick)
{
    const SubtuneCase& c = GetParam();
    const Song song =
        readSong(std::string(QUOREL_SOURCE_DIR) + "/tools/music/songs/" + c.song + ".song");
    expectFramesPlayed(bytesOf(std::string(QUOREL_SOURCE_DIR) + "/assets/quorel.sid"), c.subtune,
                       sequence(song), c.song);
}

INSTANTIATE_TEST_SUITE_P(BothSubtunes, CommittedTune,
                         testing::Values(SubtuneCase{"intro", 1}, SubtuneCase{"music", 2}),
                         [](const testing::TestParamInfo<SubtuneCase>& info) {
                             return std::string(info.param.song);
                         });

// Small songs, each packed as both subtunes of a tune of its own.
struct SmallSong {
    const char* name;
    std::string text;  // after the tempo, the ticks and the length
};

void PrintTo(const SmallSong& c, std::ostream* out)
{
    *out << c.name;
}

class SmallSongs : public testing::TestWithParam<SmallSong> {};

int run(const std::string& command)
{
    return std::system((command + " >/dev/null").c_str());
}

TEST_P(SmallSongs, PlayTheModelsFramesTickByTick)
{
    const SmallSong& c = GetParam();
    const std::string dir = std::string(QUOREL_BINARY_DIR) + "/player-test-" + c.name;
    const std::string text = std::string("tempo 125\nticks 6\nframes 176400\n") + c.text;
    ASSERT_EQ(run("mkdir -p '" + dir + "'"), 0);
    std::ofstream(dir + "/small.song") << text;
    const std::string pack = std::string("'") + QUOREL_PACKER + "'";
    ASSERT_EQ(run(pack + " --frequencies '" + dir + "/frequencies.asm'"), 0);
    for (const char* label : {"intro", "music"})
        ASSERT_EQ(
            run(pack + " '" + dir + "/small.song' " + label + " '" + dir + "/" + label + ".asm'"),
            0);
    ASSERT_EQ(run("cd '" + dir + "' && '" + QUOREL_ACME + "' --format cbm --outfile small.prg '" +
                  QUOREL_SOURCE_DIR + "/tools/music/replay/replay.asm'"),
              0);
    ASSERT_EQ(run(std::string("'") + QUOREL_SID_TOOL + "' '" + dir + "/small.prg' '" + dir +
                  "/small.sid'"),
              0);
    expectFramesPlayed(bytesOf(dir + "/small.sid"), 2, sequence(parseSong(text, c.name)), c.name);
}

constexpr const char* lead =
    "instrument lead\n adsr 0 9 10 4\n wave saw pulse loop 1\n pulse 1536 40 1024 3072\n"
    " vibrato 6 0.3 8\n hardrestart 2\n gate 9\nend\n";

INSTANTIATE_TEST_SUITE_P(
    EachPart, SmallSongs,
    testing::Values(
        // Two order list entries of one pattern, transposed, with rests between the notes and
        // a gate off; the second voice a pattern later.
        SmallSong{"OrderLists",
                  "instrument beep\n wave tri\n hardrestart 1\nend\n"
                  "pattern p 8\n 0 C-4 beep\n 3 E-4 beep\n 5 ===\nend\npattern r 8\nend\n"
                  "voice 1 p p+7 p-12\nvoice 2 r p+5\n"},
        // The effects on the lead: arpeggio, slide, vibrato (set and ended), jumps, a width.
        SmallSong{"Effects", std::string(lead) +
                                 "pattern p 16\n 0 A-3 lead arp 3 7\n 4 E-4 lead slide 5\n"
                                 " 6 ... vib 1.5 5\n 8 C-4 lead jump 7\n 10 ... vib 0 0\n"
                                 " 12 G-4 lead pw 300\nend\nvoice 1 p p+2\n"},
        // Instrument tables: a drum's fixed notes and noise (the test bit before it), a wave
        // loop, two instruments sharing a pulse run, one without, filter routing.
        SmallSong{
            "InstrumentTables",
            std::string(lead) +
                "instrument drum\n adsr 0 8 0 2\n wave noise@C-7 pulse@D-4 tri+12 tri-5 loop 2\n "
                "gate 4\n"
                " hardrestart 2\n filter\nend\n"
                "instrument lead2\n adsr 0 6 8 2\n wave pulse\n pulse 1536 40 1024 3072\n "
                "hardrestart 1\nend\n"
                "pattern p 16\n 0 C-4 lead\n 2 C-4 drum\n 5 E-4 lead2\n 8 C-4 drum\n 10 A-4 lead\n"
                " 12 G-4 lead2\nend\nvoice 2 p p\nvoice 3 p+3\n"},
        // The chip: cutoff and volume set and glided, resonance, pass bands.
        SmallSong{"ChipGlides",
                  std::string(lead) +
                      "pattern p 16\n 0 A-3 lead\n 8 C-4 lead\nend\n"
                      "pattern c 16\n 0 ... cutoff 300 res 12 mode bp vol 12\n"
                      " 1 ... cutoff 1800 40\n 9 ... vol 3 17 mode lp+hp\n"
                      " 12 ... cutoff 10 7\nend\nvoice 1 p p\nvoice 3 p-12 p\nchip c c\n"}),
    [](const testing::TestParamInfo<SmallSong>& info) { return std::string(info.param.name); });

}  // namespace
