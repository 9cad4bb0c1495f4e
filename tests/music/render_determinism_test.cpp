// The renderer, run afresh on the committed songs, reproduces the committed tracks sample for
// sample: the stream info of both files holds the same sample count and PCM MD5.
#include <FLAC/metadata.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

struct SongCase {
    const char* name;  // songs/NAME.song renders assets/NAME.flac
};

void PrintTo(const SongCase& song, std::ostream* out) { *out << song.name; }

class Rendering : public testing::TestWithParam<SongCase> {};

TEST_P(Rendering, ReproducesTheCommittedTrack)
{
    const std::string name = GetParam().name;
    const std::string committed = std::string(QUOREL_SOURCE_DIR) + "/assets/" + name + ".flac";
    const std::string rendered = std::string(QUOREL_BINARY_DIR) + "/music-render-" + name + ".flac";
    std::remove(rendered.c_str());
    const std::string command = std::string("\"") + QUOREL_MUSIC_TOOL + "\" \"" + QUOREL_SOURCE_DIR +
                                "/tools/music/songs/" + name + ".song\" \"" + rendered + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    FLAC__StreamMetadata expected, actual;
    ASSERT_TRUE(FLAC__metadata_get_streaminfo(committed.c_str(), &expected)) << committed;
    ASSERT_TRUE(FLAC__metadata_get_streaminfo(rendered.c_str(), &actual)) << rendered;
    const FLAC__StreamMetadata_StreamInfo& want = expected.data.stream_info;
    const FLAC__StreamMetadata_StreamInfo& got = actual.data.stream_info;
    EXPECT_EQ(got.total_samples, want.total_samples);
    EXPECT_EQ(got.sample_rate, 44100u);
    EXPECT_EQ(got.channels, 2u);
    EXPECT_EQ(got.bits_per_sample, 16u);
    EXPECT_EQ(std::memcmp(got.md5sum, want.md5sum, sizeof got.md5sum), 0)
        << "the render differs from assets/" << name << ".flac; the new one is " << rendered;
}

INSTANTIATE_TEST_SUITE_P(BothSongs, Rendering, testing::Values(SongCase{"intro"}, SongCase{"music"}),
    [](const testing::TestParamInfo<SongCase>& info) { return std::string(info.param.name); });

}  // namespace
