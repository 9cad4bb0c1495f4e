// The sequencer's register frames on small songs: what the chip is told on a given tick, for
// the hard restart, the running pulse width, a drum's wave table, arpeggios, combined
// waveforms, the filter's routing and controls and the volume.
#include "PlayerRules.hpp"
#include "Sequencer.hpp"
#include "SongParser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using namespace music;

// Six ticks a row; at 125 bpm a row lasts 120 ms.
constexpr const char* songStart = "tempo 125\nticks 6\nframes 44100\n";

struct FrameCase {
    const char* name;
    const char* song;  // after songStart
    int tick;
    int reg;  // offset from $D400
    int value;
    int mask;  // the bits compared
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

// The frequency table's value of a MIDI note.
int noteFrequency(int midi)
{
    return frequencyTable()[static_cast<std::size_t>(midi - tableBaseNote)];
}

class RegisterFrame : public testing::TestWithParam<FrameCase> {};

constexpr const char* twoNotes =
    "instrument lead\n adsr 1 2 10 3\n wave saw\n pulse 1000 10\n hardrestart 2\nend\n"
    "pattern p 4\n 0 C-4 lead\n 1 E-4 lead\nend\nvoice 1 p\n";
constexpr const char* kick =
    "instrument kick\n adsr 0 8 0 0\n wave pulse@E-3 tri@C-3 tri@G-2\n gate 2\nend\n"
    "pattern p 4\n 0 C-4 kick\nend\nvoice 2 p\n";
constexpr const char* arpeggio =
    "instrument chord\n wave pulse&tri\nend\npattern p 4\n 0 A-3 chord arp 3 7\nend\nvoice 3 p\n";
constexpr const char* filtered =
    "instrument bass\n wave saw&tri\n filter\nend\npattern p 4\n 0 A-1 bass\nend\n"
    "pattern c 4\n 0 ... cutoff 1000 res 12 mode bp vol 9\n 1 ... vol 1 4\nend\nvoice 2 p\nchip "
    "c\n";

TEST_P(RegisterFrame, HoldsWhatTheChipIsTold)
{
    const FrameCase& c = GetParam();
    const RegisterFrames frames = sequence(parseSong(std::string(songStart) + c.song, c.name));
    ASSERT_LT(static_cast<std::size_t>(c.tick), frames.ticks.size());
    EXPECT_EQ(frames.ticks[static_cast<std::size_t>(c.tick)][static_cast<std::size_t>(c.reg)] &
                  c.mask,
              c.value)
        << "register $D4" << std::hex << c.reg << " on tick " << std::dec << c.tick;
}

INSTANTIATE_TEST_SUITE_P(
    SmallSongs, RegisterFrame,
    testing::Values(
        // The gate opens on the note's tick with the instrument's envelope.
        FrameCase{"GateOnAtTheNote", twoNotes, 0, control, 0x21, 0xFF},
        FrameCase{"EnvelopeAtTheNote", twoNotes, 0, attackDecay, 0x12, 0xFF},
        // Hard restart: the two ticks before the next note, gate off and AD/SR zero.
        FrameCase{"HardRestartGateOff", twoNotes, 4, control, 0x20, 0xFF},
        FrameCase{"HardRestartZeroDecay", twoNotes, 5, attackDecay, 0x00, 0xFF},
        FrameCase{"HardRestartZeroRelease", twoNotes, 5, sustainRelease, 0x00, 0xFF},
        FrameCase{"NotBeforeItsTime", twoNotes, 3, control, 0x21, 0xFF},
        FrameCase{"NextNoteAttacks", twoNotes, 6, control, 0x21, 0xFF},
        FrameCase{"NextNoteEnvelope", twoNotes, 6, sustainRelease, 0xA3, 0xFF},
        // The pulse width runs on across the new note: 1000 + 6 ticks of 10.
        FrameCase{"PulseRunsOnLow", twoNotes, 6, pulseLow, (1000 + 60) & 0xFF, 0xFF},
        FrameCase{"PulseRunsOnHigh", twoNotes, 6, pulseHigh, (1000 + 60) >> 8, 0xFF},
        // A drum: each tick of its wave table a waveform at its own fixed pitch.
        FrameCase{"DrumClickWave", kick, 0, voiceStride + control, 0x41, 0xFF},
        FrameCase{"DrumClickPitch", kick, 0, voiceStride + frequencyHigh, noteFrequency(52) >> 8,
                  0xFF},
        FrameCase{"DrumThumpWave", kick, 1, voiceStride + control, 0x10, 0xFE},
        FrameCase{"DrumThumpPitch", kick, 1, voiceStride + frequencyHigh, noteFrequency(48) >> 8,
                  0xFF},
        FrameCase{"DrumGateCloses", kick, 2, voiceStride + control, 0x10, 0xFF},
        // The arpeggio: the note, then +3, then +7 semitones, then the note again.
        FrameCase{"ArpRoot", arpeggio, 0, 2 * voiceStride + frequencyHigh, noteFrequency(57) >> 8,
                  0xFF},
        FrameCase{"ArpThird", arpeggio, 1, 2 * voiceStride + frequencyHigh, noteFrequency(60) >> 8,
                  0xFF},
        FrameCase{"ArpFifth", arpeggio, 2, 2 * voiceStride + frequencyHigh, noteFrequency(64) >> 8,
                  0xFF},
        FrameCase{"ArpAgain", arpeggio, 3, 2 * voiceStride + frequencyHigh, noteFrequency(57) >> 8,
                  0xFF},
        FrameCase{"CombinedWaveforms", arpeggio, 0, 2 * voiceStride + control, 0x51, 0xFF},
        // The filter: voice 2 routed, the cutoff's 11 bits split, resonance, band and volume.
        FrameCase{"RoutedVoice", filtered, 0, resonanceRoute, 0xC2, 0xFF},
        FrameCase{"CutoffLowBits", filtered, 0, cutoffLow, 1000 & 7, 0xFF},
        FrameCase{"CutoffHighBits", filtered, 0, cutoffHigh, 1000 >> 3, 0xFF},
        FrameCase{"BandAndVolume", filtered, 0, modeVolume, 0x29, 0xFF},
        // The volume glides from 9 to 1 over four ticks from tick 6: 5 on tick 8.
        FrameCase{"VolumeGlides", filtered, 8, modeVolume, 0x25, 0xFF},
        FrameCase{"VolumeArrives", filtered, 11, modeVolume, 0x21, 0xFF}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// A row is a whole number of ticks, and the timer's whole cycles keep 56 beats at 102 bpm and
// 40 at 140 bpm within a millisecond of the beat.
TEST(Sequencer, TimerKeepsTheRowsOnTheBeat)
{
    for (const auto& [tempo, ticks, beats] : {std::tuple{102, 7, 56}, std::tuple{140, 6, 40}}) {
        Song song;
        song.tempo = tempo;
        song.ticksPerRow = ticks;
        const double exact = beats * 60.0 / tempo;
        const double played = beats * 4.0 * ticks * timerCycles(song) / palCpuClock;
        EXPECT_LT(std::abs(played - exact), 0.001) << tempo << " bpm";
    }
}

}  // namespace
