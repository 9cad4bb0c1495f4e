// The committed soundtrack is what the tools make from the song texts: the PSID file rebuilt
// from the songs (packer, assembler, PSID writer) is byte for byte the committed one, and
// each subtune rendered afresh, in a process of its own, is sample for sample the committed
// track (the stream info's sample count and PCM MD5).
#include <FLAC/metadata.h>
#include <gtest/gtest.h>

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
const std::string scratch = std::string(QUOREL_BINARY_DIR) + "/music-rebuild";

std::vector<char> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int run(const std::string& command) { return std::system((command + " >/dev/null").c_str()); }

TEST(Soundtrack, RebuildsTheCommittedTuneFromTheSongs)
{
    ASSERT_EQ(run("mkdir -p '" + scratch + "'"), 0);
    ASSERT_EQ(run(std::string("'") + QUOREL_PACKER + "' --frequencies '" + scratch + "/frequencies.asm'"), 0);
    for (const char* song : {"intro", "music"}) {
        const std::string command = std::string("'") + QUOREL_PACKER + "' '" + source + "/tools/music/songs/" + song +
                                    ".song' " + song + " '" + scratch + "/" + song + ".asm'";
        ASSERT_EQ(run(command), 0) << command;
    }
    const std::string assemble = "cd '" + scratch + "' && '" + QUOREL_ACME + "' --format cbm --outfile quorel.prg '" +
                                 source + "/tools/music/replay/replay.asm'";
    ASSERT_EQ(run(assemble), 0) << assemble;
    const std::string wrap = std::string("'") + QUOREL_SID_TOOL + "' '" + scratch + "/quorel.prg' '" + scratch + "/quorel.sid'";
    ASSERT_EQ(run(wrap), 0) << wrap;
    const std::vector<char> committed = bytesOf(source + "/assets/quorel.sid");
    ASSERT_FALSE(committed.empty()) << "assets/quorel.sid is missing";
    EXPECT_TRUE(bytesOf(scratch + "/quorel.sid") == committed)
        << "the rebuilt tune differs from assets/quorel.sid; the new one is " << scratch << "/quorel.sid";
}

struct TrackCase {
    const char* name;  // assets/NAME.flac is subtune `subtune` of assets/quorel.sid
    int subtune;
    long frames;
};

void PrintTo(const TrackCase& track, std::ostream* out) { *out << track.name; }

class Rendering : public testing::TestWithParam<TrackCase> {};

TEST_P(Rendering, ReproducesTheCommittedTrack)
{
    const TrackCase& track = GetParam();
    const std::string committed = source + "/assets/" + track.name + ".flac";
    const std::string rendered = std::string(QUOREL_BINARY_DIR) + "/music-render-" + track.name + ".flac";
    std::remove(rendered.c_str());
    const std::string command = std::string("'") + QUOREL_RENDERER + "' '" + source + "/assets/quorel.sid' " +
                                std::to_string(track.subtune) + " " + std::to_string(track.frames) + " '" + rendered + "'";
    ASSERT_EQ(run(command), 0) << command;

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
    EXPECT_EQ(std::memcmp(got.md5sum, want.md5sum, sizeof got.md5sum), 0)
        << "the render differs from assets/" << track.name << ".flac; the new one is " << rendered;
}

INSTANTIATE_TEST_SUITE_P(BothSubtunes, Rendering,
    testing::Values(TrackCase{"intro", 1, 877669}, TrackCase{"music", 2, 1452976}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

}  // namespace
