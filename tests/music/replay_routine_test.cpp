// The replay routine in the committed tune, run by the emulator, tells the chip exactly what
// the sequencer made of the song texts: in the middle of every tick of both subtunes the
// chip's 25 registers hold that tick's frame.
#include "SidChip.hpp"
#include "Sequencer.hpp"
#include "SongParser.hpp"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/builders/residfp.h>
#include <sidplayfp/sidplayfp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace music;

constexpr long chunk = 256;             // the engine is never asked for fewer samples at a time
constexpr long startUp = 512;           // the player's start-up, which clears the chip
constexpr long searchLimit = 2 * sampleRate;

struct SubtuneCase {
    const char* song;
    unsigned subtune;
};

void PrintTo(const SubtuneCase& c, std::ostream* out) { *out << c.song; }

class ReplayRoutine : public testing::TestWithParam<SubtuneCase> {};

TEST_P(ReplayRoutine, WritesTheSequencersFramesTickByTick)
{
    const SubtuneCase& c = GetParam();
    const Song song = readSong(std::string(QUOREL_SOURCE_DIR) + "/tools/music/songs/" + c.song + ".song");
    const RegisterFrames frames = sequence(song);

    SidTune tune((std::string(QUOREL_SOURCE_DIR) + "/assets/quorel.sid").c_str());
    ASSERT_TRUE(tune.getStatus()) << tune.statusString();
    ASSERT_EQ(tune.selectSong(c.subtune), c.subtune);
    sidplayfp engine;
    ReSIDfpBuilder chips("replay-test");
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
            const long n = std::max(chunk, std::min<long>(static_cast<long>(buffer.size()), sample - played));
            ASSERT_EQ(engine.play(buffer.data(), static_cast<std::uint_least32_t>(n)), static_cast<std::uint_least32_t>(n));
            played += n;
        }
        engine.getSidStatus(0, chip);
    };
    // The song begins when the voices or the filter are first written, after the lead-in.
    playTo(startUp);
    while (std::all_of(chip, chip + modeVolume, [](std::uint8_t v) { return v == 0; })) {
        ASSERT_LT(played, searchLimit) << "the song never begins";
        playTo(played + chunk);
    }
    // Its first tick fell within the last chunk; half a tick from there is safely inside each
    // tick, far from the few hundred cycles the routine spends writing.
    const double tickSamples = frames.timerCycles * sampleRate / palCpuClock;
    const double firstTick = static_cast<double>(played) - chunk / 2.0;
    std::size_t mismatches = 0;
    for (std::size_t tick = 1; tick < frames.ticks.size(); ++tick) {
        playTo(std::lround(firstTick + (static_cast<double>(tick) + 0.5) * tickSamples));
        const Frame& want = frames.ticks[tick];
        if (!std::equal(want.begin(), want.end(), chip) && ++mismatches <= 3) {
            std::string diff;
            for (int r = 0; r < registerCount; ++r)
                if (want[static_cast<std::size_t>(r)] != chip[r])
                    diff += " register " + std::to_string(r) + "=" + std::to_string(chip[r]) + " not " +
                            std::to_string(want[static_cast<std::size_t>(r)]);
            ADD_FAILURE() << c.song << " tick " << tick << ":" << diff;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << frames.ticks.size() << " ticks";
}

INSTANTIATE_TEST_SUITE_P(BothSubtunes, ReplayRoutine,
    testing::Values(SubtuneCase{"intro", 1}, SubtuneCase{"music", 2}),
    [](const testing::TestParamInfo<SubtuneCase>& info) { return std::string(info.param.song); });

}  // namespace
