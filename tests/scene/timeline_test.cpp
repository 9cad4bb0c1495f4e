// The timeline on the real tracks: each switch at its threshold to the sample, never before, one
// state per call; the greetings end only when the main track has stopped.
#include "ShowConstants.hpp"
#include "ShowOnWindow.hpp"
#include "ShowTiming.hpp"

#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

namespace {

constexpr double beatSeconds = 60.0 / mainTempo;  // one beat of the main track

struct Threshold {
    const char* name;
    TimelineState from, to;
    bool onIntro;  // timed by the intro's seconds, else by the main track's beats
    double value;  // seconds of the intro, or beats
};

void PrintTo(const Threshold& t, std::ostream* out)
{
    *out << t.name;
}

class TimelineSwitch : public testing::TestWithParam<Threshold> {
protected:
    sf::Sound& track() { return GetParam().onIntro ? stage.show.intro : stage.show.music; }
    SoundClock& trackClock()
    {
        return GetParam().onIntro ? stage.show.introClock : stage.show.musicClock;
    }
    // The show's own clock for this switch, as the scene reads it.
    double clock()
    {
        if (GetParam().onIntro)
            return stage.show.introClock.playingOffset(stage.show.intro).asSeconds();
        return stage.show.beats();
    }
    // The first sample frame at which the show's clock reads the threshold, near the exact time.
    std::optional<std::uint64_t> firstSampleAtThreshold(std::uint64_t nominal)
    {
        for (std::uint64_t sample = nominal - 1; sample <= nominal + 2; ++sample) {
            ShowOnWindow::seekSample(trackClock(), track(), sample);
            if (clock() >= GetParam().value)
                return sample;
        }
        return std::nullopt;
    }

    ShowOnWindow stage;
};

TEST_P(TimelineSwitch, HappensAtTheThresholdAndNotBefore)
{
    const Threshold& t = GetParam();
    const double seconds = t.onIntro ? t.value : t.value * beatSeconds;
    const auto nominal = static_cast<std::uint64_t>(std::ceil(seconds * sampleRate));
    const std::optional<std::uint64_t> at = firstSampleAtThreshold(nominal);
    ASSERT_TRUE(at.has_value()) << "the clock never reached " << t.value;
    EXPECT_LE(*at, nominal + 1) << "the clock lags the track by more than a sample";
    EXPECT_GE(*at + 1, nominal) << "the clock runs ahead of the track";

    ShowOnWindow::seekSample(trackClock(), track(), *at - 1);
    ASSERT_LT(clock(), t.value);
    stage.show.scene = t.from;
    stage.show.runScene();
    EXPECT_EQ(stage.show.scene, t.from) << "switched a sample early, at " << clock();
    EXPECT_EQ(stage.show.clearColor, sf::Color::Black);

    ShowOnWindow::seekSample(trackClock(), track(), *at);
    stage.show.runScene();
    EXPECT_EQ(stage.show.scene, t.to) << "no switch at " << clock();
    EXPECT_EQ(stage.show.clearColor, t.to == stateGreetings ? greetingsBlue : sf::Color::Black);
}

INSTANTIATE_TEST_SUITE_P(
    EachThreshold, TimelineSwitch,
    testing::Values(
        Threshold{"Handover", stateWordReveal, stateRefusalWords, true, handoverSeconds},
        Threshold{"Title", stateRefusalWords, stateEventTitle, false, titleFromBeat},
        Threshold{"Hello", stateEventTitle, stateHelloText, false, helloFromBeat},
        Threshold{"RasterBars", stateHelloText, stateRasterBars, false, barsFromBeat},
        Threshold{"Greetings", stateRasterBars, stateGreetings, false, greetingsFromBeat}),
    [](const testing::TestParamInfo<Threshold>& info) { return std::string(info.param.name); });

class Timeline : public testing::Test {
protected:
    ShowOnWindow stage;
    Invitation& show = stage.show;
};

TEST_F(Timeline, FirstFrameStartsTheIntroAndDrawsNothing)
{
    const sf::Image frame = stage.drawFrame();
    EXPECT_EQ(show.scene, stateWordReveal);
    EXPECT_EQ(show.intro.getStatus(), sf::SoundSource::Playing);
    EXPECT_FALSE(show.introClock.standsIn) << "a working device needs no stand-in";
    EXPECT_EQ(show.music.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(inkIn(frame, {0, 0, canvasWidth, canvasHeight}), 0);
}

TEST_F(Timeline, HandoverStopsTheIntroAndStartsTheMusic)
{
    show.scene = stateWordReveal;
    ShowOnWindow::seekSample(show.introClock, show.intro, 4 * sampleRate);
    show.runScene();
    EXPECT_EQ(show.scene, stateRefusalWords);
    EXPECT_EQ(show.intro.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(show.music.getStatus(), sf::SoundSource::Playing);
    EXPECT_FALSE(show.musicClock.standsIn);
}

TEST_F(Timeline, TakesOneStatePerCall)
{
    struct Case {
        TimelineState from;
        double beats;
        TimelineState steps[3];
    };
    const Case cases[] = {
        // the refusal words long overdue: one state at a time
        {stateRefusalWords, 50.0, {stateEventTitle, stateHelloText, stateHelloText}},
        {stateEventTitle, 53.6, {stateHelloText, stateRasterBars, stateGreetings}},
        // 53.5 beats in the hello text first only reaches the raster bars
        {stateHelloText, 53.6, {stateRasterBars, stateGreetings, stateGreetings}},
    };
    for (const Case& c : cases) {
        ShowOnWindow::seekSample(show.musicClock, show.music,
                                 static_cast<std::uint64_t>(c.beats * beatSeconds * sampleRate));
        show.scene = c.from;
        for (const TimelineState expected : c.steps) {
            show.runScene();
            EXPECT_EQ(show.scene, expected) << "from state " << c.from << " at " << c.beats;
        }
    }
}

TEST_F(Timeline, GreetingsLastUntilTheMusicHasStopped)
{
    show.scene = stateGreetings;
    const std::uint64_t end =
        show.musicBuffer.getSampleCount() / show.musicBuffer.getChannelCount();
    ShowOnWindow::seekSample(show.musicClock, show.music,
                             end - 1);  // paused on the last sample frame
    show.runScene();
    EXPECT_EQ(show.scene, stateGreetings) << "paused is not stopped";

    // Playing out its last hundredth of a second, then stopped by itself: the clock bridges only
    // what is left between its last report and the track's end.
    ShowOnWindow::seekSample(show.musicClock, show.music, end - sampleRate / 100);
    show.music.play();
    show.runScene();
    EXPECT_EQ(show.scene, stateGreetings) << "still playing";
    sf::Clock sinceStop;
    for (int wait = 0; wait < 100 && show.music.getStatus() != sf::SoundSource::Stopped; ++wait)
        sf::sleep(sf::milliseconds(10));
    ASSERT_EQ(show.music.getStatus(), sf::SoundSource::Stopped);
    sinceStop.restart();
    while (show.scene == stateGreetings && sinceStop.getElapsedTime() < sf::milliseconds(200)) {
        show.runScene();
        sf::sleep(sf::milliseconds(1));
    }
    EXPECT_EQ(show.scene, stateInfo) << "the greetings outlast the track";
    show.runScene();
    EXPECT_EQ(show.scene, stateInfo) << "the information screen is the last state";
}

// A time source that moves only when the test says so.
struct HandTime : TimeSource {
    sf::Time now() const override { return time; }
    sf::Time time;
};

// The device lets the main track go during the event title, at 20 beats; the show does not stop it.
class MusicLost : public Timeline {
protected:
    void SetUp() override
    {
        show.musicClock = SoundClock(time);
        ShowOnWindow::seekSample(show.musicClock, show.music,
                                 static_cast<std::uint64_t>(20 * beatSeconds * sampleRate));
        show.scene = stateEventTitle;
        show.runScene();
        show.music.stop();
    }
    HandTime time;
};

TEST_F(MusicLost, TheBeatsGoOnFromTheLastOffset)
{
    time.time += sf::seconds(static_cast<float>(28.05 * beatSeconds));
    EXPECT_NEAR(show.beats(), 48.05, 0.01);
    show.runScene();
    EXPECT_EQ(show.scene, stateHelloText) << "the title ends on its beat, with no device";
}

TEST_F(MusicLost, AStallPastTheTracksEndMovesOnOneStatePerFrame)
{
    time.time += sf::seconds(30);  // the frame loop was held up while the mixer played the rest
    for (const TimelineState expected :
         {stateHelloText, stateRasterBars, stateGreetings, stateInfo, stateInfo}) {
        show.runScene();
        EXPECT_EQ(show.scene, expected);
    }
}

TEST_F(Timeline, DarkBlueFirstShowsInTheFrameAfterTheSwitch)
{
    ShowOnWindow::seekSample(show.musicClock, show.music,
                             static_cast<std::uint64_t>(53.6 * beatSeconds * sampleRate));
    show.scene = stateRasterBars;
    sf::Image frame = stage.drawFrame();
    EXPECT_EQ(show.scene, stateGreetings);
    EXPECT_EQ(frame.getPixel(0, 599), sf::Color::Black)
        << "the switching frame keeps the old background";
    frame = stage.drawFrame();
    EXPECT_EQ(frame.getPixel(0, 599), greetingsBlue);
    if (HasFailure())
        saveFailedFrame(frame, "DarkBlueFirstShowsInTheFrameAfterTheSwitch");
}

TEST_F(Timeline, OtherStatesDrawNothing)
{
    const std::int32_t stoppedOrUnknown[] = {stateStopped, stateInfo + 1, -1};
    for (const std::int32_t scene : stoppedOrUnknown) {
        show.scene = scene;
        const sf::Image frame = stage.drawFrame();
        EXPECT_EQ(inkIn(frame, {0, 0, canvasWidth, canvasHeight}), 0) << "state " << scene;
        EXPECT_EQ(show.scene, scene);
    }
}

}  // namespace
