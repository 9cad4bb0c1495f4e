// The packer's bytes on small songs: the order lists with their transpositions, a pattern with
// each effect and the rests between rows, an instrument's record with its wave table and pulse
// program; and the songs it refuses.
#include "Packer.hpp"
#include "PlayerRules.hpp"
#include "SongParser.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace music;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* songStart =
    "tempo 125\nticks 6\nframes 88200\n"
    "instrument beep\n adsr 1 2 10 3\n wave saw pulse@C-4 tri-5 loop 1\n"
    " pulse 1000 100 900 1300\n filter\n hardrestart 2\n gate 7\n vibrato 3 0.5 8\nend\n"
    "instrument drum\n wave noise\nend\n";

PackedSong packed(const std::string& rest)
{
    return pack(parseSong(songStart + rest, "small"));
}

struct BytesCase {
    const char* name;
    const char* song;  // after songStart
    Bytes (*of)(const PackedSong&);
    Bytes want;
};

void PrintTo(const BytesCase& c, std::ostream* out)
{
    *out << c.name;
}

class PackedBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(PackedBytes, AreWhatTheRoutineReads)
{
    const BytesCase& c = GetParam();
    EXPECT_EQ(c.of(packed(c.song)), c.want);
}

Bytes order1(const PackedSong& s)
{
    return s.orders[0];
}
Bytes order2(const PackedSong& s)
{
    return s.orders[1];
}
Bytes chipOrder(const PackedSong& s)
{
    return s.orders[3];
}
Bytes pattern0(const PackedSong& s)
{
    return s.patterns.at(0);
}
Bytes pattern1(const PackedSong& s)
{
    return s.patterns.at(1);
}
Bytes beep(const PackedSong& s)
{
    return {s.instruments.at(0).begin(), s.instruments.at(0).begin() + 14};
}
Bytes waveForms(const PackedSong& s)
{
    return s.waveForms;
}
Bytes waveNotes(const PackedSong& s)
{
    return s.waveNotes;
}
Bytes pulseA(const PackedSong& s)
{
    return s.pulseA;
}
Bytes pulseB(const PackedSong& s)
{
    return s.pulseB;
}

constexpr const char* rest = "pattern q 4\nend\nvoice 1 q\n";
constexpr const char* twoPatterns =
    "pattern a 4\n 0 C-4 beep\nend\npattern b 4\n 1 C-4 drum\nend\n"
    "pattern c 4\n 0 ... cutoff 1000 res 9 mode bp vol 12\n 2 ... cutoff 40 16 vol 3 8\nend\n"
    "voice 1 a a+3 b-12\nvoice 2 b a*2\nchip c\n";
// C-4 is table note 48.
constexpr const char* everyEffect = "pattern p 16\n 0 C-4 beep arp 3 7\n 2 D-4 beep slide 9\n 3 "
                                    "... vib 0.25 4\n 4 E-4 drum jump 5\n"
                                    " 5 ... pw 2748\n 7 ===\nend\nvoice 1 p\n";

INSTANTIATE_TEST_SUITE_P(
    SmallSongs, PackedBytes,
    testing::Values(
        // PATTERN TRANSPOSE pairs, each pattern packed once in the order it is first played.
        BytesCase{"OrderListTransposes", twoPatterns, order1, {0, 0, 0, 3, 1, 0xF4, 0xFF}},
        BytesCase{"OrderListRepeats", twoPatterns, order2, {1, 0, 0, 0, 0, 0, 0xFF}},
        BytesCase{"ChipOrderList", twoPatterns, chipOrder, {2, 0, 0xFF}},
        // A note and its instrument, then three empty rows; the pattern's end.
        BytesCase{"NoteThenRests", twoPatterns, pattern0, {48, 0, 0x82, 0x70}},
        BytesCase{"RestThenNote", twoPatterns, pattern1, {0x80, 48, 1, 0x81, 0x70}},
        // Cutoffs in 1/32 steps, resonance and volume × 16, the glides' ticks.
        BytesCase{"ChipCommands",
                  twoPatterns,
                  [](const PackedSong& s) { return s.patterns.at(2); },
                  {0x67, 0x00, 0x7D, 0,    0x68, 0x90, 0x69, 0x20, 0x6A, 0xC0, 0,   0x61,
                   0x80, 0x67, 0x00, 0x05, 16,   0x6A, 0x30, 8,    0x61, 0x80, 0x70}},
        // Each effect before its row's note: the vibrato's limit and step in 1/256 semitone,
        // the jump's modulus and range, the width's 16 bits.
        BytesCase{"EveryEffect",
                  everyEffect,
                  pattern0,
                  {0x62, 3,    7,  48, 0,  0x80, 0x63, 9,    50,   0,    0x64, 64,   0,    64,  0,
                   0x61, 0x65, 11, 5,  52, 1,    0x66, 0xBC, 0x0A, 0x61, 0x80, 0x60, 0x87, 0x70}},
        // The instrument's record: envelope, wave start, pulse program, the width's start,
        // filter flag, hard restart, gate, the vibrato's delay, limit and step.
        BytesCase{"InstrumentRecord",
                  rest,
                  beep,
                  {0x12, 0xA3, 0, 0, 0xE8, 0x03, 1, 2, 7, 3, 128, 0, 64, 0}},
        // Waveforms and notes: an offset, a fixed note ($80 + table note), seven-bit negative
        // offsets, and the jump back to the loop; the drum's noise holds on its one step.
        BytesCase{"WaveTables", rest, waveForms, {0x20, 0x40, 0x10, 0x01, 0x80, 0x01}},
        BytesCase{"WaveNotes", rest, waveNotes, {0, 0x80 | 48, 0x7B, 1, 0, 4}},
        // 1000 up by 100 to 1300 (set on the fourth tick), down to 900, up again, and round.
        BytesCase{"PulseProgram", rest, pulseA, {2, 0x85, 3, 0x83, 3, 0x85, 0xFF}},
        BytesCase{"PulseSpeeds", rest, pulseB, {100, 0x14, 0x9C, 0x84, 100, 0x14, 2}}),
    [](const testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

TEST(PulseProgram, FollowsTheWidthsClampedRun)
{
    // The width the way it has always run: up and down by its speed, held at either end.
    const int start = 1000, speed = 70, low = 900, high = 1300;
    const std::vector<PulseStep> program = pulseProgram(start, speed, low, high);
    PulseRunner runner{start, 0, 0};
    int width = start, direction = 1;
    for (int tick = 0; tick < 200; ++tick) {
        width += speed * direction;
        if (width >= high)
            width = high, direction = -1;
        if (width <= low)
            width = low, direction = 1;
        runner.step(program);
        ASSERT_EQ(runner.width, width) << "tick " << tick;
    }
}

struct RefusedCase {
    const char* name;
    const char* song;
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedSong : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSong, SaysWhatTheRoutineCannotPlay)
{
    const RefusedCase& c = GetParam();
    try {
        packed(c.song);
        ADD_FAILURE() << "packed";
    } catch (const PackError& fault) {
        EXPECT_NE(std::string(fault.what()).find(c.reason), std::string::npos) << fault.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedSong,
    testing::Values(
        RefusedCase{"NoteAboveTheTable", "pattern p 4\n 0 C-7 beep\nend\nvoice 1 p+40\n",
                    "outside the table"},
        RefusedCase{"LongGlide", "pattern c 4\n 0 ... cutoff 9 300\nend\nchip c\n",
                    "a cutoff glide's ticks 300"},
        RefusedCase{"LongVibratoDelay",
                    "instrument slow\n vibrato 400 1 8\nend\npattern q 4\nend\nvoice 1 q\n",
                    "vibrato delay 400"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
