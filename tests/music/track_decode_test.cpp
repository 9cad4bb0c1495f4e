// Both embedded tracks decode the way the show plays them: whole, at the exact lengths the
// timeline is built on, within the headroom, and the main track dies out before its end.
#include "EmbeddedBlob.hpp"

#include <SFML/Audio/SoundBuffer.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace {

constexpr unsigned rate = 44100;
constexpr unsigned channels = 2;
constexpr int peakLimit = 29204;              // -1 dBFS of 16-bit full scale
constexpr std::size_t silentEndFrames = 441;  // the last 10 ms

struct TrackCase {
    const char* name;
    const EmbeddedBlob* blob;
    sf::Uint64 frames;
    bool endsSilent;  // the greetings leave for the last screen as the track falls silent
};

void PrintTo(const TrackCase& track, std::ostream* out)
{
    *out << track.name;
}

class EmbeddedTrack : public testing::TestWithParam<TrackCase> {};

TEST_P(EmbeddedTrack, DecodesWholeAtTheExactLength)
{
    const TrackCase& track = GetParam();
    ASSERT_GT(track.blob->size, 0u) << track.name << " is embedded empty";
    sf::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromMemory(track.blob->bytes, track.blob->size));
    EXPECT_EQ(buffer.getSampleRate(), rate);
    EXPECT_EQ(buffer.getChannelCount(), channels);
    ASSERT_EQ(buffer.getSampleCount(), track.frames * channels);

    const sf::Int16* samples = buffer.getSamples();
    const std::size_t count = buffer.getSampleCount();
    const auto loudest = std::max_element(samples, samples + count, [](sf::Int16 a, sf::Int16 b) {
        return std::abs(int(a)) < std::abs(int(b));
    });
    EXPECT_LE(std::abs(int(*loudest)), peakLimit) << "at sample " << (loudest - samples) / channels;
    if (track.endsSilent) {
        const std::size_t tail = silentEndFrames * channels;
        EXPECT_TRUE(std::all_of(samples + count - tail, samples + count, [](sf::Int16 s) {
            return s == 0;
        })) << "the last 10 ms are not silent";
    }
}

INSTANTIATE_TEST_SUITE_P(BothTracks, EmbeddedTrack,
                         testing::Values(TrackCase{"intro", &introAsset, 877669, false},
                                         TrackCase{"music", &musicAsset, 1452976, true}),
                         [](const testing::TestParamInfo<TrackCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
