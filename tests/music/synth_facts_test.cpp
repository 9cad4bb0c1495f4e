// Facts of the chip synth that the tracks depend on: pitch, envelope timing against the rate
// table, sample-exact rows, and the noise register's period.
#include "ChipConstants.hpp"
#include "Envelope.hpp"
#include "Sequencer.hpp"
#include "SongParser.hpp"
#include "Voice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace music;

// ---- a tone's frequency ------------------------------------------------------------------

struct ToneCase {
    const char* name;
    Wave wave;
    int note;           // MIDI number played
    float width;        // pulse width
    double syncRatio;   // > 0: hard sync; the pitch stays the note's
    double expectedHz;
};

void PrintTo(const ToneCase& tone, std::ostream* out) { *out << tone.name; }

// The period in samples by autocorrelation: the first lag whose match comes close to the best.
double measuredPeriod(const std::vector<float>& signal)
{
    constexpr std::size_t window = 8192;
    constexpr std::size_t start = 4410;  // past the attack
    constexpr int minLag = 10, maxLag = 2000;
    std::vector<double> match(maxLag + 2, 0.0);
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i) sum += signal[i] * signal[i + lag];
        match[lag] = sum;
        best = std::max(best, sum);
    }
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        if (match[lag] > 0.97 * best && match[lag] >= match[lag - 1] && match[lag] >= match[lag + 1]) {
            const double a = match[lag - 1], b = match[lag], c = match[lag + 1];
            return lag + 0.5 * (a - c) / (a - 2 * b + c);  // the top of a parabola through three lags
        }
    }
    return 0.0;
}

class Tone : public testing::TestWithParam<ToneCase> {};

TEST_P(Tone, SoundsAtTheNotesFrequency)
{
    const ToneCase& tone = GetParam();
    Instrument instrument;
    instrument.envelope = {0, 0, 15, 0};
    instrument.waveTable = {WaveStep{tone.wave}};
    instrument.pulseWidth = tone.width;
    instrument.syncFrom = instrument.syncTo = tone.syncRatio;
    Voice voice(1);
    voice.noteOn(instrument, tone.note, 0);
    std::vector<float> left(sampleRate / 2, 0.0f), right(sampleRate / 2, 0.0f);
    voice.render(left.data(), right.data(), static_cast<long>(left.size()));
    const double hz = sampleRate / measuredPeriod(left);
    EXPECT_NEAR(hz, tone.expectedHz, tone.expectedHz * 0.002);
}

INSTANTIATE_TEST_SUITE_P(Waves, Tone,
    testing::Values(ToneCase{"TriangleA4", Wave::Triangle, 69, 0.5f, 0.0, 440.0},
                    ToneCase{"SawA2", Wave::Saw, 45, 0.5f, 0.0, 110.0},
                    ToneCase{"PulseC6", Wave::Pulse, 84, 0.5f, 0.0, 1046.502},
                    ToneCase{"NarrowPulseE3", Wave::Pulse, 52, 0.2f, 0.0, 164.814},
                    ToneCase{"SyncedSawA3", Wave::Saw, 57, 0.5f, 2.7, 220.0}),
    [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

// ---- envelope timing ---------------------------------------------------------------------

enum class Phase { Attack, Release };

struct EnvelopeCase {
    const char* name;
    Phase phase;
    int rate;
    double expectedMs;  // the rate table's time: 0 to full for attack, full to 0 for release
};

void PrintTo(const EnvelopeCase& e, std::ostream* out) { *out << e.name; }

class EnvelopeTiming : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTiming, MatchesTheRateTable)
{
    const EnvelopeCase& c = GetParam();
    const EnvelopeShape shape{c.phase == Phase::Attack ? c.rate : 0, 0, 15, c.phase == Phase::Release ? c.rate : 0};
    Envelope envelope;
    if (c.phase == Phase::Release) {
        envelope.level = envelopeMax;
        envelope.gateOff();
    } else {
        envelope.gateOn();
    }
    const float target = c.phase == Phase::Attack ? 1.0f : 0.0f;
    long samples = 0;
    while (envelope.step(shape) != target && samples < 60L * sampleRate) ++samples;
    ++samples;
    const double expected = c.expectedMs * sampleRate / 1000.0;
    EXPECT_NEAR(samples, expected, 1.0 + expected * 0.005);
}

INSTANTIATE_TEST_SUITE_P(RateTable, EnvelopeTiming,
    testing::Values(EnvelopeCase{"Attack0", Phase::Attack, 0, 2}, EnvelopeCase{"Attack5", Phase::Attack, 5, 56},
                    EnvelopeCase{"Attack9", Phase::Attack, 9, 250}, EnvelopeCase{"Attack15", Phase::Attack, 15, 8000},
                    EnvelopeCase{"Release0", Phase::Release, 0, 6}, EnvelopeCase{"Release4", Phase::Release, 4, 114},
                    EnvelopeCase{"Release9", Phase::Release, 9, 750},
                    EnvelopeCase{"Release12", Phase::Release, 12, 3000}),
    [](const testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

TEST(EnvelopeShapeFacts, DecayStopsAtTheSustainLevelAndReleaseSlowsDown)
{
    const EnvelopeShape shape{0, 2, 10, 8};
    Envelope envelope;
    envelope.gateOn();
    for (int i = 0; i < sampleRate / 2; ++i) envelope.step(shape);
    EXPECT_FLOAT_EQ(envelope.level, 10 * 0x11);

    // The last sixth of the level takes far longer than a sixth of the time: the curve is exponential.
    envelope.level = envelopeMax;
    envelope.gateOff();
    long toSixth = 0, toZero = 0;
    while (envelope.level > envelopeMax / 6.0f) { envelope.step(shape); ++toSixth; }
    while (envelope.level > 0.0f) { envelope.step(shape); ++toZero; }
    EXPECT_GT(toZero, toSixth);
}

// ---- sample-exact rows -------------------------------------------------------------------

struct RowCase {
    int tempo;
    long row;
    long expectedSample;
};

class RowStart : public testing::TestWithParam<RowCase> {};

TEST_P(RowStart, IsTheNearestSampleToTheExactTime)
{
    const RowCase& c = GetParam();
    EXPECT_EQ(rowStart(c.row, c.tempo, 4), c.expectedSample);
}

// At 102 bpm a sixteenth is 6485.29 samples: adding a rounded 6485 per row would be 66 samples
// late by row 224, the end of beat 56.
INSTANTIATE_TEST_SUITE_P(Tempos, RowStart,
    testing::Values(RowCase{102, 0, 0}, RowCase{102, 1, 6485}, RowCase{102, 4, 25941}, RowCase{102, 64, 415059},
                    RowCase{102, 192, 1245176}, RowCase{102, 214, 1387853}, RowCase{102, 224, 1452706},
                    RowCase{140, 1, 4725}, RowCase{140, 14, 66150}, RowCase{140, 185, 874125}),
    [](const testing::TestParamInfo<RowCase>& info) {
        return std::to_string(info.param.tempo) + "bpmRow" + std::to_string(info.param.row);
    });

TEST(RowStartFacts, EveryRowOfTheMainTrackWithoutDrift)
{
    for (long row = 0; row <= 224; ++row)
        ASSERT_EQ(rowStart(row, 102, 4), std::lround(row * 661500.0 / 102.0)) << "row " << row;
}

// A note placed on a row sounds from that row's first sample, in the full render path.
TEST(RowStartFacts, NotesStartOnTheirRowsSample)
{
    for (const int row : {1, 57, 223}) {
        const std::string text = "tempo 102\nframes 1452976\ngain 0.5\ninstrument beep\n  adsr 0 0 15 0\nend\n"
                                 "pattern one 224\n  " + std::to_string(row) + " A-4 beep\nend\ntrack lead one\n";
        const StereoMix mix = renderSong(parseSong(text, "row-test"));
        long first = 0;
        while (first < static_cast<long>(mix.left.size()) && mix.left[first] == 0.0f) ++first;
        const long expected = rowStart(row, 102, 4);
        EXPECT_GE(first, expected) << "row " << row;
        EXPECT_LE(first, expected + 2) << "row " << row;
    }
}

// ---- the mix: master level, crush edges, gate gaps ---------------------------------------

// A song of one sustained A4 triangle at 102 bpm, a row of it 6485 samples, with `extra` lines
// (patterns and the tracks that play them) after the note's own.
StereoMix renderWithTone(const std::string& extra, const std::string& instrumentLines = "")
{
    const std::string text = "tempo 102\nframes 110250\ngain 0.5\n"
                             "instrument tone\n  adsr 0 0 15 0\n  wave tri\n" + instrumentLines + "end\n"
                             "pattern held 16\n  0 A-4 tone\nend\ntrack lead held\n" + extra;
    return renderSong(parseSong(text, "mix-test"));
}

float loudest(const std::vector<float>& samples, long from, long to)
{
    float most = 0.0f;
    for (long i = from; i < to; ++i) most = std::max(most, std::fabs(samples[i]));
    return most;
}

float largestStep(const std::vector<float>& samples, long from, long to)
{
    float most = 0.0f;
    for (long i = from + 1; i < to; ++i) most = std::max(most, std::fabs(samples[i] - samples[i - 1]));
    return most;
}

TEST(MixFacts, MasterLevelFadesToSilenceAndBack)
{
    const StereoMix mix = renderWithTone("pattern fade 16\n  2 ... level 0 2\n  8 ... level 1 1\nend\nmaster fade\n");
    const long row = rowStart(1, 102, 4);
    const float full = loudest(mix.left, row, 2 * row);
    EXPECT_GT(full, 0.1f);
    EXPECT_LT(loudest(mix.left, 3 * row, 4 * row), full) << "halfway down the fade";
    EXPECT_GT(loudest(mix.left, 3 * row, 4 * row), 0.2f * full);
    EXPECT_LT(loudest(mix.left, 4 * row, 8 * row), 0.5f / 32768) << "silent in 16 bits once faded out";
    EXPECT_NEAR(loudest(mix.left, 10 * row, 11 * row), full, 0.02f * full) << "back to the full level";
}

// The tone's own largest step per sample is tiny; a crush steps in whole quanta, but fades in
// and out so that neither of its edges jumps.
TEST(MixFacts, CrushHasNoStepAtItsEdges)
{
    const StereoMix mix = renderWithTone("pattern crushed 16\n  4 ... crush 2 8\n  8 ... clean\nend\nmaster crushed\n");
    const long start = rowStart(4, 102, 4), end = rowStart(8, 102, 4), edge = 10;
    const float smooth = largestStep(mix.left, rowStart(1, 102, 4), start - edge);
    EXPECT_GT(largestStep(mix.left, start + 300, end - 300), 4.0f * smooth) << "the crush does not crush";
    EXPECT_LT(largestStep(mix.left, start - edge, start + edge), 3.0f * smooth);
    EXPECT_LT(largestStep(mix.left, end - edge, end + edge), 3.0f * smooth);
}

// With a gap the gate closes before each fresh note, so the voice has released by the time the
// next note starts; a slide keeps the gate open.
TEST(MixFacts, GateGapReleasesBeforeTheNextNoteButNotBeforeASlide)
{
    const std::string tone = "instrument gapped\n  adsr 0 0 15 0\n  wave tri\n  gap 3\nend\n";
    const auto render = [&](const std::string& secondNote) {
        const std::string text = "tempo 102\nframes 110250\ngain 0.5\n" + tone +
                                 "pattern two 16\n  0 A-4 gapped\n  8 " + secondNote + "\nend\ntrack lead two\n";
        return renderSong(parseSong(text, "gap-test"));
    };
    const long next = rowStart(8, 102, 4), gap = 3 * tickSamples, releaseDone = 6 * sampleRate / 1000 + 2;
    const StereoMix fresh = render("C-5 gapped"), slid = render("C-5 gapped slide 4");
    const float full = loudest(fresh.left, next - 3 * gap, next - gap);
    EXPECT_GT(full, 0.1f);
    EXPECT_LT(loudest(fresh.left, next - gap + releaseDone, next), 0.05f * full) << "the gate was not closed";
    EXPECT_GT(loudest(slid.left, next - gap + releaseDone, next), 0.9f * full) << "a slide was cut";
}

// ---- noise -------------------------------------------------------------------------------

TEST(NoiseFacts, RegisterRunsThroughAllNonZeroStates)
{
    NoiseRegister noise;
    long period = 0;
    int lowest = 255, highest = 0;
    do {
        noise.clock();
        ++period;
        lowest = std::min(lowest, noise.output());
        highest = std::max(highest, noise.output());
    } while (noise.bits != NoiseRegister::seed && period <= (1L << 23));
    EXPECT_EQ(period, (1L << 23) - 1);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 255);
}

}  // namespace
