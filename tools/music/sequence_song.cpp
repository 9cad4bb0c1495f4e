// Turns a song text into the register stream the replay routine plays.
// usage: quorel-sequence [--verbose] SONG OUTPUT.regs
//
// Prints the tick rate, the number of ticks and the stream's size. Refuses (and writes
// nothing) when the song cannot be read.
#include "FileOutput.hpp"
#include "RegisterStream.hpp"
#include "Sequencer.hpp"
#include "SongParser.hpp"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    // --verbose, first: one line on what was written; without it only a failure prints.
    const bool verbose = argc > 1 && std::string(argv[1]) == "--verbose";
    if (verbose) {
        --argc;
        ++argv;
    }
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << "usage: quorel-sequence [--verbose] SONG OUTPUT.regs\n"
                     "Turns a song text into the register stream of the soundtrack's replay routine.\n";
        return 0;
    }
    if (argc != 3) {
        std::cerr << "usage: quorel-sequence [--verbose] SONG OUTPUT.regs\n";
        return 2;
    }
    music::Song song;
    try {
        song = music::readSong(argv[1]);
    } catch (const music::SongError& fault) {
        std::cerr << fault.what() << "\n";
        return 1;
    }
    const music::RegisterFrames frames = music::sequence(song);
    const std::vector<std::uint8_t> stream = music::encodeStream(frames);
    std::string error;
    if (!music::writeWholeFile(argv[2], stream, error)) {
        std::cerr << argv[2] << ": " << error << "\n";
        return 1;
    }
    if (verbose)
        std::printf("%s: %zu ticks of %d cycles (%.3f Hz), %zu bytes\n", argv[2], frames.ticks.size(), frames.timerCycles,
                music::palCpuClock / frames.timerCycles, stream.size());
    return 0;
}
