// A malformed song is refused by the packer with the file and line of the fault, and leaves no
// data behind, not even a partial file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/wait.h>

namespace {

// Lines 1-9 are a valid song; each case adds its own lines from line 10 on.
constexpr const char* validStart = "tempo 102\n"
                                   "frames 44100\n"
                                   "instrument beep\n"
                                   "  adsr 0 4 8 4\n"
                                   "end\n"
                                   "pattern ok 4\n"
                                   "  0 C-4 beep\n"
                                   "end\n"
                                   "voice 1 ok\n";

struct FaultCase {
    const char* name;
    const char* lines;   // appended after the valid start
    int line;            // where the fault is reported
    const char* reason;  // part of the message
};

void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

class MalformedSong : public testing::TestWithParam<FaultCase> {};

bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

TEST_P(MalformedSong, IsRejectedWithFileAndLineAndNoOutput)
{
    const FaultCase& fault = GetParam();
    const std::string base = std::string(QUOREL_BINARY_DIR) + "/music-fault-" + fault.name;
    const std::string song = base + ".song", output = base + ".asm";
    std::ofstream(song) << validStart << fault.lines;
    std::remove(output.c_str());

    const std::string command =
        std::string("\"") + QUOREL_PACKER + "\" \"" + song + "\" song \"" + output + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string message;
    for (char buffer[256]; fgets(buffer, sizeof buffer, pipe) != nullptr;)
        message += buffer;
    const int status = pclose(pipe);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the packer accepted it";
    EXPECT_NE(message.find(song + ":" + std::to_string(fault.line) + ":"), std::string::npos)
        << message;
    EXPECT_NE(message.find(fault.reason), std::string::npos) << message;
    EXPECT_FALSE(exists(output)) << "an output file was left";
    EXPECT_FALSE(exists(output + ".partial")) << "a partial output file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedSong,
    testing::Values(
        FaultCase{"UnknownNote", "pattern p 4\n  0 C-4 beep\n  2 H-4 beep\nend\n", 12,
                  "unknown note 'H-4'"},
        FaultCase{"UnknownInstrument", "pattern p 4\n  1 C-4 boop\nend\n", 11,
                  "unknown instrument 'boop'"},
        FaultCase{"UnknownCommand", "pattern p 4\n  1 C-4 beep wobble 3\nend\n", 11,
                  "unknown command 'wobble'"},
        FaultCase{"RowOutsidePattern", "pattern p 4\n  3 C-4 beep\n  4 C-4 beep\nend\n", 12,
                  "row 4 is outside pattern 'p' of 4 rows"},
        FaultCase{"NegativeRow", "pattern p 4\n  -1 C-4 beep\nend\n", 11, "outside"},
        FaultCase{"UnknownWaveform", "instrument bad\n  wave pulse&sine\nend\n", 11,
                  "unknown waveform 'sine'"},
        // Noise combined with another waveform locks the noise generator up.
        FaultCase{"NoiseCombined", "instrument bad\n  wave noise&pulse\nend\n", 11,
                  "locks the noise up"},
        FaultCase{"NibbleTooLarge", "instrument bad\n  adsr 0 16 8 4\nend\n", 11,
                  "'16' is outside 0 to 15"},
        FaultCase{"HardRestartLongerThanARow", "instrument bad\n  hardrestart 6\nend\n", 12,
                  "its hard restart must be shorter than a row"},
        FaultCase{"PulseStartOutsideItsRun", "instrument bad\n  pulse 100 8 512 2048\nend\n", 11,
                  "the pulse starts outside its run"},
        FaultCase{"UnknownFilterMode", "pattern f 4\n  0 ... mode notch\nend\n", 11,
                  "unknown filter mode 'notch'"},
        FaultCase{"CommandMissingValues", "pattern p 4\n  0 C-4 beep arp 3\nend\n", 11,
                  "command 'arp' takes 2 values"},
        FaultCase{"UnknownPattern", "voice 2 ok nothere\n", 10, "unknown pattern 'nothere'"},
        FaultCase{"NoFourthVoice", "voice 4 ok\n", 10, "'4' is outside 1 to 3"},
        FaultCase{"VoicePastTheEnd", "voice 3 ok*100\n", 10,
                  "voice 3 runs 400 rows, past the end of the song"},
        // An unclosed block is reported at its header, where the missing 'end' begins.
        FaultCase{"UnclosedPattern", "pattern p 4\n  0 C-4 beep\n", 10, "pattern 'p' has no 'end'"},
        FaultCase{"UnclosedInstrument", "instrument hum\n  adsr 0 4 8 4\n  filter\n", 10,
                  "instrument 'hum' has no 'end'"},
        // The filter and the volume belong to the chip's list alone, and it plays nothing else.
        FaultCase{"ChipCommandOnAVoice",
                  "pattern closing 4\n  0 ... cutoff 100 8\nend\nvoice 1 closing\n", 13,
                  "pattern 'closing' has chip commands on a voice"},
        FaultCase{"NotesOnTheChip", "chip ok\n", 10,
                  "pattern 'ok' plays notes or voice commands on the chip's list"},
        FaultCase{"VoiceCommandOnTheChip", "pattern wide 4\n  0 ... pw 2048\nend\nchip wide\n", 13,
                  "pattern 'wide' plays notes or voice commands on the chip's list"},
        FaultCase{"NotesAndChipCommandsInOnePattern",
                  "pattern both 4\n  0 C-4 beep\n  1 ... vol 8\nend\n", 12,
                  "pattern 'both' mixes notes with chip commands"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
