// Wraps the assembled replay routine and its streams into the soundtrack's PSID file.
// usage: quorel-sid [--verbose] PROGRAM.prg OUTPUT.sid
//
// The program starts with its load address, then a jump to init and a jump to play. Refuses
// (and writes nothing) when the program is not of that shape.
#include "FileOutput.hpp"
#include "LeadingOptions.hpp"
#include "PsidFile.hpp"
#include "SidChip.hpp"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// The header's texts: the show's own title, its makers as the credits name them, the year
// and the party that releases it.
constexpr const char* tuneName = "Quorel 2021 Invitation";
constexpr const char* tuneAuthor = "Tesselmop, Brassfig & Ulvo";
constexpr const char* tuneReleased = "2021 Quorel";
constexpr std::uint16_t subtunes = 2;      // 1: the intro, 2: the main track
constexpr std::uint32_t bothOnCia = 0b11;  // each subtune sets its own timer rate
constexpr std::uint8_t jumpOpcode = 0x4C;
constexpr const char* usage = "usage: quorel-sid [--verbose] PROGRAM.prg OUTPUT.sid\n";

}  // namespace

int main(int argc, char** argv)
{
    const music::LeadingOptions leading = music::takeLeadingOptions(argc, argv);
    if (leading.help) {
        std::cout << usage
                  << "Wraps the assembled replay routine into the soundtrack's PSID file.\n";
        return 0;
    }
    if (argc != 3) {
        std::cerr << usage;
        return 2;
    }
    std::vector<std::uint8_t> program;
    std::string error;
    if (!music::readWholeFile(argv[1], program, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    if (program.size() < 8 || program[2] != jumpOpcode || program[5] != jumpOpcode) {
        std::cerr << argv[1]
                  << ": not a replay routine: it must start with its load address, then jump to "
                     "init and to play\n";
        return 1;
    }
    const std::uint16_t load = static_cast<std::uint16_t>(program[0] | program[1] << 8);
    music::PsidHeader header;
    header.initAddress = load;
    header.playAddress = static_cast<std::uint16_t>(load + 3);
    header.songs = subtunes;
    header.startSong = 1;
    header.speed = bothOnCia;
    header.name = tuneName;
    header.author = tuneAuthor;
    header.released = tuneReleased;
    header.flags =
        music::psidPal |
        (music::chipModel == music::ChipModel::Mos8580 ? music::psid8580 : music::psid6581);
    std::vector<std::uint8_t> file;
    try {
        file = music::psidFile(header, program);
    } catch (const std::invalid_argument& fault) {
        std::cerr << argv[2] << ": " << fault.what() << "\n";
        return 1;
    }
    if (!music::writeWholeFile(argv[2], file, error)) {
        std::cerr << argv[2] << ": " << error << "\n";
        return 1;
    }
    if (leading.verbose)
        std::printf("%s: %zu bytes, %u subtunes, loads at $%04X to $%04X\n", argv[2], file.size(),
                    subtunes, load, static_cast<unsigned>(load + program.size() - 3));
    return 0;
}
