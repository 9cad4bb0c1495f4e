// The soundtrack assembled from driven clocks: each track from the first sample of the frame that
// started it to the first sample of the frame that stopped it, or to its end; silence elsewhere.
#include "Soundtrack.hpp"

#include <SFML/Audio/Sound.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned rate = 100;  // samples per second: with 10 fps, ten samples a frame

// A stereo buffer whose sample frame i holds base + i on both channels.
sf::SoundBuffer rampBuffer(int base, std::size_t frames)
{
    std::vector<sf::Int16> samples;
    for (std::size_t i = 0; i < frames; ++i)
        for (int channel = 0; channel < 2; ++channel)
            samples.push_back(static_cast<sf::Int16>(base + static_cast<int>(i)));
    sf::SoundBuffer buffer;
    buffer.loadFromSamples(samples.data(), samples.size(), 2, rate);
    return buffer;
}

struct Assembly : testing::Test {
    // Frames 0 to count - 1, each ended by samplesOfFrame; act(frame) plays or stops before it.
    template <typename Act>
    std::vector<int> run(std::int64_t count, Act act)
    {
        std::vector<int> left;
        std::vector<sf::Int16> samples;
        for (std::int64_t n = 0; n < count; ++n) {
            clock.frame = n;
            act(n);
            soundtrack.samplesOfFrame(samples);
            EXPECT_EQ(samples.size(), 2u * (clock.firstSample(n + 1, rate) - clock.firstSample(n, rate)));
            for (std::size_t i = 0; i < samples.size(); i += 2) {
                EXPECT_EQ(samples[i], samples[i + 1]);
                left.push_back(samples[i]);
            }
        }
        return left;
    }

    FrameClock clock{10};
    sf::SoundBuffer introBuffer = rampBuffer(1000, 35);
    sf::SoundBuffer musicBuffer = rampBuffer(5000, 25);
    sf::Sound intro, music;
    SoundClock introClock{clock, SoundClock::Mode::Driven};
    SoundClock musicClock{clock, SoundClock::Mode::Driven};
    Soundtrack soundtrack{clock};
};

TEST_F(Assembly, HandsOverAtTheFirstSampleOfTheSwitchingFrame)
{
    std::string error;
    ASSERT_TRUE(soundtrack.follow(introClock, introBuffer, error)) << error;
    ASSERT_TRUE(soundtrack.follow(musicClock, musicBuffer, error)) << error;
    const std::vector<int> left = run(7, [&](std::int64_t n) {
        if (n == 0)
            introClock.play(intro);
        if (n == 2) {  // as the word reveal does: stop first, then play
            introClock.stop(intro);
            musicClock.play(music);
        }
    });
    ASSERT_EQ(left.size(), 70u);
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(left[s], 1000 + s) << "intro sample " << s;
    for (int s = 20; s < 45; ++s)
        EXPECT_EQ(left[s], 5000 + s - 20) << "main track sample " << s;
    for (int s = 45; s < 70; ++s)
        EXPECT_EQ(left[s], 0) << "silence after the main track, sample " << s;
}

TEST_F(Assembly, SilentBeforeAnyPlayAndAtOddFrameRates)
{
    FrameClock odd(7);  // 14.28 samples a frame: shares of 14 and 15
    Soundtrack oddTrack(odd);
    SoundClock oddClock(odd, SoundClock::Mode::Driven);
    std::string error;
    ASSERT_TRUE(oddTrack.follow(oddClock, introBuffer, error));
    std::vector<int> left;
    std::vector<sf::Int16> samples;
    for (std::int64_t n = 0; n < 5; ++n) {
        odd.frame = n;
        if (n == 1)
            oddClock.play(intro);
        oddTrack.samplesOfFrame(samples);
        for (std::size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
    }
    ASSERT_EQ(left.size(), std::size_t(odd.firstSample(5, rate)));
    const std::int64_t start = odd.firstSample(1, rate);  // 14
    for (std::int64_t s = 0; s < static_cast<std::int64_t>(left.size()); ++s)
        EXPECT_EQ(left[s], s < start ? 0 : (s - start < 35 ? 1000 + s - start : 0)) << "sample " << s;
}

TEST_F(Assembly, RefusesATrackOfAnotherRate)
{
    std::string error;
    ASSERT_TRUE(soundtrack.follow(introClock, introBuffer, error));
    std::vector<sf::Int16> mono(10, 0);
    sf::SoundBuffer other;
    other.loadFromSamples(mono.data(), mono.size(), 1, rate);
    EXPECT_FALSE(soundtrack.follow(musicClock, other, error));
    EXPECT_NE(error.find("differ"), std::string::npos) << error;
}

}  // namespace
