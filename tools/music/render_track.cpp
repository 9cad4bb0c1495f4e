// Renders one song file of the chip synth into a FLAC track.
// usage: quorel-music SONG OUTPUT.flac [--only TRACK,TRACK...]
//
// --only keeps the named tracks (and the master track) and silences the rest, for listening
// to a few channels on their own while composing.
//
// Prints the length, peak and loudness it wrote. Refuses (and writes nothing) when the song
// cannot be read or the mix would peak above -1 dBFS.
#include "FlacWriter.hpp"
#include "Sequencer.hpp"
#include "SongParser.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr double peakLimitDb = -1.0;  // headroom the mix keeps below full scale

double decibels(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }

}  // namespace

int main(int argc, char** argv)
{
    const bool solo = argc == 5 && std::string(argv[3]) == "--only";
    if (argc != 3 && !solo) {
        std::cerr << "usage: quorel-music SONG OUTPUT.flac [--only TRACK,TRACK...]\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    music::Song song;
    try {
        song = music::readSong(argv[1]);
    } catch (const music::SongError& fault) {
        std::cerr << fault.what() << "\n";
        return 1;
    }
    if (solo) {
        const std::string kept = "," + std::string(argv[4]) + ",";
        song.tracks.erase(std::remove_if(song.tracks.begin(), song.tracks.end(),
                                         [&](const music::Track& track) {
                                             return !track.master && kept.find("," + track.name + ",") == std::string::npos;
                                         }),
                          song.tracks.end());
    }
    const std::vector<std::int16_t> pcm = music::toPcm16(music::renderSong(song));

    int peak = 0;
    double sumSquares = 0.0;
    for (std::int16_t sample : pcm) {
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
        sumSquares += static_cast<double>(sample) * sample;
    }
    const double peakDb = decibels(peak / 32768.0);
    const double rmsDb = decibels(std::sqrt(sumSquares / std::max<std::size_t>(1, pcm.size())) / 32768.0);
    if (peakDb > peakLimitDb) {
        std::fprintf(stderr, "%s: the mix peaks at %.2f dBFS, above %.1f dBFS; lower its gain\n", argv[1], peakDb,
                     peakLimitDb);
        return 1;
    }
    std::string error;
    if (!music::writeFlac(pcm, argv[2], error)) {
        std::cerr << argv[2] << ": " << error << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %ld frames at %d bpm, peak %.2f dBFS, RMS %.2f dBFS, rendered in %.2f s\n", argv[2], song.frames,
                song.tempo, peakDb, rmsDb, seconds);
    return 0;
}
