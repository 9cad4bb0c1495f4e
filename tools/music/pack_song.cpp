// Packs a song text into the data the replay routine reads, as ACME source; or writes the
// routine's frequency table.
// usage: quorel-pack SONG LABEL OUTPUT.asm
//        quorel-pack --frequencies OUTPUT.asm
//
// Prints the rows, the tick rate and the data's size. Refuses (and writes nothing) when the
// song cannot be read or holds what the routine cannot play.
#include "FileOutput.hpp"
#include "LeadingOptions.hpp"
#include "Packer.hpp"
#include "PlayerRules.hpp"
#include "SidChip.hpp"
#include "SongParser.hpp"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* usage = "usage: quorel-pack [--verbose] SONG LABEL OUTPUT.asm\n       "
                              "quorel-pack --frequencies OUTPUT.asm\n";

bool writeText(const std::string& path, const std::string& text)
{
    std::string error;
    if (!music::writeWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()), error)) {
        std::cerr << path << ": " << error << "\n";
        return false;
    }
    return true;
}

std::string frequencySource()
{
    std::ostringstream text;
    const auto& table = music::frequencyTable();
    text << "; The chip's frequency value of each note from C-0 (MIDI 12) on the PAL machine: low "
            "bytes,\n"
            "; then high bytes. Written by quorel-pack --frequencies.\nfrequencyTableLow\n";
    for (std::size_t i = 0; i < table.size(); ++i)
        text << (i % 16 ? ", " : (i ? "\n        !byte " : "        !byte ")) << (table[i] & 0xFF);
    text << "\nfrequencyTableHigh\n";
    for (std::size_t i = 0; i < table.size(); ++i)
        text << (i % 16 ? ", " : (i ? "\n        !byte " : "        !byte ")) << (table[i] >> 8);
    text << "\n";
    return text.str();
}

}  // namespace

int main(int argc, char** argv)
{
    const music::LeadingOptions leading = music::takeLeadingOptions(argc, argv);
    if (leading.help) {
        std::cout << usage
                  << "Packs a song text into the data of the soundtrack's replay routine (ACME "
                     "source).\n";
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--frequencies")
        return writeText(argv[2], frequencySource()) ? 0 : 1;
    if (argc != 4) {
        std::cerr << usage;
        return 2;
    }
    music::PackedSong packed;
    try {
        packed = music::pack(music::readSong(argv[1]));
    } catch (const music::SongError& fault) {
        std::cerr << fault.what() << "\n";
        return 1;
    } catch (const music::PackError& fault) {
        std::cerr << argv[1] << ": " << fault.what() << "\n";
        return 1;
    }
    if (!writeText(argv[3], music::assemblerSource(packed, argv[2])))
        return 1;
    if (leading.verbose)
        std::printf("%s: %d rows of %d ticks (%.3f Hz), %zu bytes of data\n", argv[3], packed.rows,
                    packed.ticksPerRow, music::palCpuClock / (packed.timerLatch + 1),
                    packed.bytes());
    return 0;
}
