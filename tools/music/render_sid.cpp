// Renders one subtune of the soundtrack's PSID file into a FLAC track, through the reSIDfp
// emulation of libsidplayfp.
// usage: quorel-render [--verbose] TUNE.sid SUBTUNE FRAMES OUTPUT.flac [--voice N] [--length
// LENGTH.txt] [--any-peak]
//
// FRAMES is the exact length in sample frames at 44,100 Hz; the chip's mono output goes to
// both channels. --voice N (1-3) keeps one voice and mutes the other two in the emulator, for
// measuring a voice alone. The FLAC carries the tune's title, its makers and its licence.
// --length writes the subtune's length as the SID collections' song-length lists give it: from
// the player's start to the end of the track's sound, m:ss.mmm.
// --any-peak makes a render to measure, not one to commit: a peak above the tracks' headroom
// is reported, not refused. Other libsidplayfp versions play the chip louder than the one
// that made the tracks, and the tests still compare what they render with the tracks.
//
// Render each track in a process of its own: the emulator's dither runs on from one render to
// the next inside a process. With --verbose prints the length, peak and loudness it wrote;
// refuses (and writes nothing) when the tune cannot be played or would peak above -1 dBFS.
#include "FileOutput.hpp"
#include "FlacWriter.hpp"
#include "LeadingOptions.hpp"
#include "SidChip.hpp"
#include "SidRender.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr double peakLimitDb = -1.0;  // headroom the track keeps below full scale
// The emulator leaves room for four-bit samples played through the volume register, which the
// tune never plays: its three voices peak some 14 dB under full scale. Both tracks are lifted
// by this one fixed gain, the same for every sample, so that the show plays them at the level
// of its other sounds.
constexpr double outputGain = 3.5;
// The machine's output capacitor: a first-order high-pass at about 7 Hz, which takes away the
// small steady offset the emulated chip leaves when every voice has died away, so that the
// tracks' silences are true silences.
constexpr double dcBlockPole = 0.999;
constexpr long maxFrames = 44100L * 600;
constexpr int soundEndLevel = 33;  // of 32768: -60 dBFS
constexpr const char* licence = "CC-BY-4.0";
// The year of the copyright notice in LICENSE, which the release checks hold every notice to;
// the tune's DATE is the year its header says it was released for the party.
constexpr const char* copyrightYear = "2026";
// LICENSE's holders, as its notice names them (the tune's author field joins them as the SID
// collections do, with an '&' before the last).
constexpr const char* copyrightHolders = "Tesselmop, Brassfig, Ulvo";
constexpr const char* usage = "usage: quorel-render [--verbose] TUNE.sid SUBTUNE FRAMES "
                              "OUTPUT.flac [--voice N] [--length LENGTH.txt] [--any-peak]\n";

double decibels(double level)
{
    return 20.0 * std::log10(std::max(level, 1e-12));
}

bool wholeNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv)
{
    const music::LeadingOptions leading = music::takeLeadingOptions(argc, argv);
    if (leading.help) {
        std::cout << usage
                  << "Renders a subtune of the soundtrack's PSID file into a FLAC track (reSIDfp, "
                     "PAL).\n";
        return 0;
    }
    long subtune = 0, frames = 0, voice = 0;
    bool solo = false, anyPeak = false, options = true;
    const char* lengthFile = nullptr;
    int i = 5;
    for (; i < argc && options; i += 2) {
        const std::string option = argv[i];
        if (option == "--any-peak")
            anyPeak = true, --i;
        else if (i + 1 == argc)
            options = false;
        else if (option == "--voice")
            solo = true, options = wholeNumber(argv[i + 1], 1, 3, voice);
        else if (option == "--length")
            lengthFile = argv[i + 1];
        else
            options = false;
    }
    if (argc < 5 || i != argc || !options || !wholeNumber(argv[2], 1, 255, subtune) ||
        !wholeNumber(argv[3], 1, maxFrames, frames)) {
        std::cerr << usage;
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> psid;
    std::string error;
    if (!music::readWholeFile(argv[1], psid, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    music::SidRender render;
    if (!music::renderSubtune(psid, static_cast<unsigned>(subtune), frames,
                              solo ? static_cast<int>(voice - 1) : music::allVoices, render,
                              error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }

    int peak = 0;
    double sumSquares = 0.0, lastIn = render.samples.empty() ? 0.0 : render.samples[0],
           lastOut = 0.0;
    for (std::int16_t& sample : render.samples) {
        lastOut = sample - lastIn + dcBlockPole * lastOut;
        lastIn = sample;
        sample = static_cast<std::int16_t>(
            std::clamp(std::lround(lastOut * outputGain), -32768L, 32767L));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
        sumSquares += static_cast<double>(sample) * sample;
    }
    const double peakDb = decibels(peak / 32768.0);
    const double rmsDb = decibels(std::sqrt(sumSquares / static_cast<double>(frames)) / 32768.0);
    if (peakDb > peakLimitDb && !anyPeak) {
        std::fprintf(
            stderr,
            "%s: subtune %ld peaks at %.2f dBFS, above %.1f dBFS; lower its master volume\n",
            argv[1], subtune, peakDb, peakLimitDb);
        return 1;
    }
    const std::string year = render.released.substr(0, render.released.find(' '));
    const music::FlacTags tags = {
        {"TITLE", render.name + (subtune == 1 ? " (intro)" : " (main track)")},
        {"ARTIST", render.author},
        {"DATE", year},
        {"TRACKNUMBER", std::to_string(subtune)},
        {"COPYRIGHT", std::string(copyrightYear) + " " + copyrightHolders},
        {"LICENSE", licence},
        {"COMMENT", "Rendered from the PSID file by " + render.library + " (reSIDfp): PAL, " +
                        (music::chipModel == music::ChipModel::Mos8580 ? "8580" : "6581") +
                        ", resampled"},
    };
    if (!music::writeFlac(music::monoToStereo(render.samples), tags, argv[4], error)) {
        std::cerr << argv[4] << ": " << error << "\n";
        return 1;
    }
    if (lengthFile != nullptr) {
        // The sound ends after the last sample above -60 dBFS, where a release tail has died.
        long heard = static_cast<long>(render.samples.size());
        while (heard > 0 &&
               std::abs(render.samples[static_cast<std::size_t>(heard - 1)]) <= soundEndLevel)
            --heard;
        const long ms = std::lround((render.startSample + heard) * 1000.0 / music::sampleRate);
        char length[32];
        std::snprintf(length, sizeof length, "%ld:%02ld.%03ld\n", ms / 60000, ms / 1000 % 60,
                      ms % 1000);
        if (!music::writeWholeFile(lengthFile,
                                   std::vector<std::uint8_t>(length, length + std::strlen(length)),
                                   error)) {
            std::cerr << lengthFile << ": " << error << "\n";
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (leading.verbose)
        std::printf("%s: subtune %ld%s, %ld frames, peak %.2f dBFS, RMS %.2f dBFS, rendered by %s "
                    "in %.2f s\n",
                    argv[4], subtune,
                    solo ? (", voice " + std::to_string(voice) + " alone").c_str() : "", frames,
                    peakDb, rmsDb, render.library.c_str(), seconds);
    return 0;
}
