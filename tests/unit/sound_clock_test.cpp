// The sound clock's rules, on OpenAL's silent device and a time source advanced by hand. The test
// stops a sound itself where a lost device or a played-out track would.
#include "SoundClock.hpp"

#include <SFML/Audio/SoundBuffer.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A time source that moves only when the test says so.
struct HandTime : TimeSource {
    sf::Time now() const override { return time; }
    sf::Time time = sf::seconds(100);
};

constexpr unsigned rate = 44100;
const sf::Time trackLength = sf::seconds(2);

class SoundClockRules : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<sf::Int16> silence(rate * 2 * 2, 0);  // two seconds, stereo
        ASSERT_TRUE(buffer.loadFromSamples(silence.data(), silence.size(), 2, rate));
        sound.setBuffer(buffer);
    }
    // Starts the track through the clock and parks it, paused, at this offset.
    void playFrom(sf::Time offset)
    {
        clock.play(sound);
        ASSERT_EQ(sound.getStatus(), sf::SoundSource::Playing) << "the silent device did not open";
        sound.pause();
        sound.setPlayingOffset(offset);
    }

    HandTime time;
    sf::SoundBuffer buffer;
    sf::Sound sound;
    SoundClock clock{time};
};

TEST_F(SoundClockRules, AHealthyDeviceIsTheOnlyClock)
{
    playFrom(sf::seconds(1));
    time.time += sf::seconds(30);  // the frame loop stalls; the paused track does not move
    EXPECT_EQ(clock.playingOffset(sound), sf::seconds(1));
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Paused);
    EXPECT_FALSE(clock.standsIn);
}

TEST_F(SoundClockRules, ATrackLostMidwayGoesOnFromItsLastOffset)
{
    playFrom(sf::seconds(1));
    EXPECT_EQ(clock.playingOffset(sound), sf::seconds(1));  // the last report
    time.time += sf::milliseconds(200);
    sound.stop();  // the device goes away: the source reads Stopped at offset 0
    time.time += sf::milliseconds(300);
    EXPECT_EQ(clock.playingOffset(sound), sf::milliseconds(1500));
    EXPECT_TRUE(clock.standsIn);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Playing);

    time.time += sf::milliseconds(499);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Playing);
    time.time += sf::milliseconds(1);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped) << "played to its end";
    EXPECT_EQ(clock.playingOffset(sound), trackLength) << "a played-out track stays at its end";
}

TEST_F(SoundClockRules, AStallPastTheEndCountsAsPlayedOut)
{
    playFrom(sf::milliseconds(1500));
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Paused);  // the status reports an offset too
    sound.stop();  // the mixer played the rest while the frame loop was held up
    time.time += sf::seconds(20);
    EXPECT_EQ(clock.playingOffset(sound), trackLength);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
}

TEST_F(SoundClockRules, AStaleReportAfterAStallDoesNotHoldTheShowBack)
{
    playFrom(sf::milliseconds(1500));
    EXPECT_EQ(clock.playingOffset(sound), sf::milliseconds(1500));
    time.time += sf::seconds(20);  // stopped; the first read after it finds the mixer not yet moved
    EXPECT_EQ(clock.playingOffset(sound), sf::milliseconds(1500))
        << "the device is still the clock";
    sound.stop();  // then the mixer catches up and plays the track out
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
    EXPECT_EQ(clock.playingOffset(sound), trackLength);
}

TEST_F(SoundClockRules, StatusAloneFindsTheLoss)
{
    playFrom(sf::milliseconds(500));
    EXPECT_EQ(clock.playingOffset(sound), sf::milliseconds(500));
    sound.stop();
    time.time += sf::milliseconds(600);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Playing);  // the greetings read only the status
    time.time += sf::milliseconds(900);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
}

TEST_F(SoundClockRules, AStopByTheShowIsFinal)
{
    playFrom(sf::seconds(1));
    clock.stop(sound);
    time.time += sf::milliseconds(200);
    EXPECT_EQ(sound.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(clock.playingOffset(sound), sf::Time::Zero);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
    EXPECT_FALSE(clock.standsIn);
}

TEST_F(SoundClockRules, ATrackNotStartedReadsZero)
{
    sound.play();  // playing on the device, but not started by the show
    time.time += sf::seconds(1);
    EXPECT_EQ(clock.playingOffset(sound), sf::Time::Zero);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
}

TEST_F(SoundClockRules, PlayingAgainStartsAfresh)
{
    playFrom(sf::milliseconds(1500));
    clock.playingOffset(sound);
    sound.stop();
    time.time += sf::seconds(5);
    ASSERT_EQ(clock.status(sound), sf::SoundSource::Stopped);
    clock.play(sound);
    EXPECT_FALSE(clock.standsIn) << "the device plays it again";
    EXPECT_LT(clock.playingOffset(sound), sf::milliseconds(500));
}

TEST_F(SoundClockRules, ADrivenClockNeverUsesTheDevice)
{
    SoundClock driven(time, SoundClock::Mode::Driven);
    EXPECT_EQ(driven.playingOffset(sound), sf::Time::Zero);
    driven.play(sound);
    EXPECT_EQ(sound.getStatus(), sf::SoundSource::Stopped) << "handed to the device";
    EXPECT_TRUE(driven.standsIn);
    EXPECT_EQ(driven.playedAt, time.time);
    time.time += sf::milliseconds(750);
    EXPECT_EQ(driven.playingOffset(sound), sf::milliseconds(750));
    EXPECT_EQ(driven.status(sound), sf::SoundSource::Playing);
    time.time += sf::milliseconds(1250);
    EXPECT_EQ(driven.status(sound), sf::SoundSource::Stopped);
    driven.stop(sound);
    EXPECT_EQ(driven.playingOffset(sound), sf::Time::Zero);
}

}  // namespace
