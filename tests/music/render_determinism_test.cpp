// The committed soundtrack is what the tools make from the song texts: the PSID file rebuilt
// from the songs (packer, assembler, PSID writer) is byte for byte the committed one, and
// each subtune rendered afresh, in a process of its own, is the committed track: sample for
// sample (the stream info's sample count and PCM MD5) with the libsidplayfp that made it,
// which the track's COMMENT names; with another version, whose emulation differs in its
// levels and filter curves, the same tune: its first sound within 2 ms of the track's, the two
// correlating 0.98 from there, and its level second by second within 1.5 dB of the track's,
// both against their own whole level (libsidplayfp 2.12 plays the chip 7.5 dB louder than
// 2.4.2 all through).
#include <FLAC/metadata.h>
#include <SFML/Audio/SoundBuffer.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string source = QUOREL_SOURCE_DIR;
// Both the build and source paths go into shell commands inside single quotes, so spaces in them
// survive.
const std::string scratch = std::string(QUOREL_BINARY_DIR) + "/music-rebuild";

// A file that can't be opened gives an empty vector, not an error, so a caller has to rule out
// emptiness before trusting a comparison: two missing files would compare equal.
std::vector<char> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(const std::string& command)
{
    return std::system((command + " >/dev/null").c_str());
}

// What a command prints, and its exit status.
std::string output(const std::string& command, int& status)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    for (char buffer[512]; fgets(buffer, sizeof buffer, pipe) != nullptr;)
        text += buffer;
    status = pclose(pipe);
    return text;
}

// The value of a FLAC file's Vorbis comment, or "".
std::string tag(const std::string& path, const std::string& name)
{
    FLAC__StreamMetadata* tags = nullptr;
    std::string value;
    if (!FLAC__metadata_get_tags(path.c_str(), &tags))
        return value;
    const FLAC__StreamMetadata_VorbisComment& comments = tags->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
        const std::string entry(reinterpret_cast<const char*>(comments.comments[i].entry),
                                comments.comments[i].length);
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            value = entry.substr(name.size() + 1);
    }
    FLAC__metadata_object_delete(tags);
    return value;
}

constexpr double otherVersionCorrelation = 0.98;
constexpr double otherVersionLevelDb = 1.5;
// Another version finds the song's first sound a few samples apart (2.12: 3 samples later).
constexpr long otherVersionOnsetSamples = 88;  // 2 ms
constexpr std::size_t levelWindow = 44100;     // one second
constexpr double heardLevel = 0.01;            // of the track's whole level: -40 dB

double rms(const sf::Int16* samples, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The correlation of x with y shifted by lag samples (y later for a positive lag).
double correlation(const sf::Int16* x, const sf::Int16* y, std::size_t n, long lag)
{
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long j = static_cast<long>(i) + lag;
        if (j < 0 || j >= static_cast<long>(n))
            continue;
        xy += static_cast<double>(x[i]) * y[j];
        xx += static_cast<double>(x[i]) * x[i];
        yy += static_cast<double>(y[j]) * y[j];
    }
    return xy / std::sqrt(xx * yy);
}

TEST(Soundtrack, RebuildsTheCommittedTuneFromTheSongs)
{
    ASSERT_EQ(run("mkdir -p '" + scratch + "'"), 0);
    ASSERT_EQ(
        run(std::string("'") + QUOREL_PACKER + "' --frequencies '" + scratch + "/frequencies.asm'"),
        0);
    for (const char* song : {"intro", "music"}) {
        const std::string command = std::string("'") + QUOREL_PACKER + "' '" + source +
                                    "/tools/music/songs/" + song + ".song' " + song + " '" +
                                    scratch + "/" + song + ".asm'";
        ASSERT_EQ(run(command), 0) << command;
    }
    const std::string assemble = "cd '" + scratch + "' && '" + QUOREL_ACME +
                                 "' --format cbm --outfile quorel.prg '" + source +
                                 "/tools/music/replay/replay.asm'";
    ASSERT_EQ(run(assemble), 0) << assemble;
    const std::string wrap = std::string("'") + QUOREL_SID_TOOL + "' '" + scratch +
                             "/quorel.prg' '" + scratch + "/quorel.sid'";
    ASSERT_EQ(run(wrap), 0) << wrap;
    const std::vector<char> committed = bytesOf(source + "/assets/quorel.sid");
    ASSERT_FALSE(committed.empty()) << "assets/quorel.sid is missing";
    EXPECT_TRUE(bytesOf(scratch + "/quorel.sid") == committed)
        << "the rebuilt tune differs from assets/quorel.sid; the new one is " << scratch
        << "/quorel.sid";
}

struct TrackCase {
    const char* name;  // assets/NAME.flac is subtune `subtune` of assets/quorel.sid
    int subtune;
    // Samples per channel: 877669 at 44100 Hz is about 19.9 seconds.
    long frames;
};

void PrintTo(const TrackCase& track, std::ostream* out)
{
    *out << track.name;
}

class Rendering : public testing::TestWithParam<TrackCase> {};

TEST_P(Rendering, ReproducesTheCommittedTrack)
{
    const TrackCase& track = GetParam();
    const std::string committed = source + "/assets/" + track.name + ".flac";
    const std::string rendered =
        std::string(QUOREL_BINARY_DIR) + "/music-render-" + track.name + ".flac";
    std::remove(rendered.c_str());
    // --verbose: the line that names the libsidplayfp it rendered with.
    const std::string command = std::string("'") + QUOREL_RENDERER + "' --verbose '" + source +
                                "/assets/quorel.sid' " + std::to_string(track.subtune) + " " +
                                std::to_string(track.frames) + " '" + rendered + "' --any-peak";
    int status = -1;
    const std::string said = output(command, status);
    ASSERT_EQ(status, 0) << command;
    const std::string by = " rendered by ", library = said.substr(said.find(by) + by.size());
    const std::string installed = library.substr(0, library.find(" in "));
    const std::string made = tag(committed, "COMMENT");
    ASSERT_NE(made.find("libsidplayfp"), std::string::npos)
        << committed << " names no libsidplayfp: " << made;

    FLAC__StreamMetadata expected, actual;
    ASSERT_TRUE(FLAC__metadata_get_streaminfo(committed.c_str(), &expected)) << committed;
    ASSERT_TRUE(FLAC__metadata_get_streaminfo(rendered.c_str(), &actual)) << rendered;
    const FLAC__StreamMetadata_StreamInfo& want = expected.data.stream_info;
    const FLAC__StreamMetadata_StreamInfo& got = actual.data.stream_info;
    EXPECT_EQ(got.total_samples, static_cast<FLAC__uint64>(track.frames));
    EXPECT_EQ(got.total_samples, want.total_samples);
    EXPECT_EQ(got.sample_rate, 44100u);
    EXPECT_EQ(got.channels, 2u);
    EXPECT_EQ(got.bits_per_sample, 16u);
    if (made.find("by " + installed + " ") != std::string::npos) {
        EXPECT_EQ(std::memcmp(got.md5sum, want.md5sum, sizeof got.md5sum), 0)
            << "the render differs from assets/" << track.name << ".flac; the new one is "
            << rendered;
        return;
    }
    // Another libsidplayfp: the same tune, as far as its emulation allows.
    sf::SoundBuffer a, b;
    ASSERT_TRUE(a.loadFromFile(committed) && b.loadFromFile(rendered));
    ASSERT_EQ(a.getSampleCount(), b.getSampleCount());
    const sf::Int16 *x = a.getSamples(), *y = b.getSamples();
    const std::size_t n = a.getSampleCount();
    // The onset: the shift (in stereo frames) at which the two match best.
    long onset = 0;
    double best = -1;
    for (long lag = -otherVersionOnsetSamples; lag <= otherVersionOnsetSamples; ++lag) {
        const double c = correlation(x, y, std::min<std::size_t>(n, 2 * 8 * levelWindow), 2 * lag);
        if (c > best)
            best = c, onset = lag;
    }
    EXPECT_LT(std::abs(onset), otherVersionOnsetSamples) << installed << " against " << made;
    EXPECT_GE(correlation(x, y, n, 2 * onset), otherVersionCorrelation)
        << installed << " against " << made << ", " << onset << " samples apart";
    const double wholeX = rms(x, n), wholeY = rms(y, n);
    std::printf("%s against %s: %ld samples apart, %+.2f dB\n", installed.c_str(), made.c_str(),
                onset, 20 * std::log10(wholeY / wholeX));
    for (std::size_t at = 0; at + 2 * levelWindow <= n; at += 2 * levelWindow) {
        const double levelX = rms(x + at, 2 * levelWindow) / wholeX;
        if (levelX < heardLevel)
            continue;
        EXPECT_LE(std::abs(20 * std::log10(rms(y + at, 2 * levelWindow) / wholeY / levelX)),
                  otherVersionLevelDb)
            << installed << " against " << made << ", second " << at / (2 * levelWindow);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSubtunes, Rendering,
                         testing::Values(TrackCase{"intro", 1, 877669},
                                         TrackCase{"music", 2, 1452976}),
                         [](const testing::TestParamInfo<TrackCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
