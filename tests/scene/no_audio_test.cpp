// No audio device: the wall clock stands in for the tracks, and the whole timeline still plays.
#include "ShowOnWindow.hpp"
#include "ShowTiming.hpp"

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/System/Sleep.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(NoAudioDevice, WallClockStandsInForASound)
{
    const std::vector<sf::Int16> silence(sampleRate / 4 * 2, 0);  // a quarter second, stereo
    sf::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromSamples(silence.data(), silence.size(), 2, sampleRate));
    sf::Sound sound(buffer);
    SoundClock clock;

    clock.play(sound);
    ASSERT_NE(sound.getStatus(), sf::SoundSource::Playing)
        << "an audio device was opened after all";
    EXPECT_TRUE(clock.standsIn);
    sf::sleep(sf::milliseconds(100));
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Playing);
    EXPECT_GE(clock.playingOffset(sound), sf::milliseconds(100));
    EXPECT_LT(clock.playingOffset(sound), buffer.getDuration());

    sf::sleep(sf::milliseconds(200));  // past the buffer's duration
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
    EXPECT_EQ(clock.playingOffset(sound), buffer.getDuration()) << "played to its end";

    clock.play(sound);
    clock.stop(sound);
    EXPECT_FALSE(clock.standsIn);
    EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
    EXPECT_EQ(clock.playingOffset(sound), sf::Time::Zero);
}

// Without a device OpenAL reports an error for every question about a sound: the clock of a
// track that has not started must answer without asking (the main track, all through the intro).
TEST(NoAudioDevice, ATrackNotStartedIsNotAskedAbout)
{
    const std::vector<sf::Int16> silence(sampleRate / 4 * 2, 0);
    sf::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromSamples(silence.data(), silence.size(), 2, sampleRate));
    const sf::Sound sound(buffer);
    const SoundClock clock;

    std::ostringstream written;
    std::streambuf* const errors = sf::err().rdbuf(written.rdbuf());
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(clock.playingOffset(sound), sf::Time::Zero);
        EXPECT_EQ(clock.status(sound), sf::SoundSource::Stopped);
    }
    const std::string fromTheClock = written.str();
    static_cast<void>(sound.getPlayingOffset());  // what asking costs
    sf::err().rdbuf(errors);
    EXPECT_EQ(fromTheClock, "");
    EXPECT_NE(written.str(), "") << "OpenAL answered without a device: this test shows nothing";
}

// The show runs its whole timeline silently, each state no shorter than its stretch of music.
TEST(NoAudioDevice, TimelineRunsToTheInformationScreen)
{
    // Paced at 60 frames per second, as the show runs.
    ShowOnWindow stage(canvasWidth, canvasHeight, true);
    Invitation& show = stage.show;
    ASSERT_EQ(show.scene, stateStart) << "both tracks decode without a device";

    constexpr double beat = 60.0 / mainTempo;  // seconds
    double minimumLength[stateInfo] = {};      // seconds, indexed by state
    minimumLength[stateWordReveal] = handoverSeconds;
    minimumLength[stateRefusalWords] = titleFromBeat * beat;
    minimumLength[stateEventTitle] = (helloFromBeat - titleFromBeat) * beat;
    minimumLength[stateHelloText] = (barsFromBeat - helloFromBeat) * beat;
    minimumLength[stateRasterBars] = (greetingsFromBeat - barsFromBeat) * beat;
    minimumLength[stateGreetings] = 2.5 * beat;  // the main track's last two and a half beats
    const sf::Time giveUp = sf::seconds(90);
    sf::Clock wall;
    float enteredAt[stateInfo + 1] = {};
    int seen = show.scene;
    while (show.scene != stateInfo && wall.getElapsedTime() < giveUp) {
        show.runScene();
        show.present();
        if (show.scene != seen) {
            ASSERT_EQ(show.scene, seen + 1) << "the timeline skipped or went back";
            seen = show.scene;
            enteredAt[seen] = wall.getElapsedTime().asSeconds();
        }
    }
    ASSERT_EQ(show.scene, stateInfo) << "stuck in state " << show.scene;
    for (int state = stateWordReveal; state <= stateGreetings; ++state)
        EXPECT_GE(enteredAt[state + 1] - enteredAt[state], minimumLength[state] - 0.02)
            << "state " << state << " ended early";
    EXPECT_TRUE(show.musicClock.standsIn);
    EXPECT_EQ(show.musicClock.status(show.music), sf::SoundSource::Stopped);
}

}  // namespace
