// Frames read back from a real window: letters in their cells, the rainbow colours, the bars, and
// the dark blue behind the greetings out to the letterbox bars.
#include "ShowConstants.hpp"
#include "ShowOnWindow.hpp"
#include "ShowTiming.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneMath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double beatSeconds = 60.0 / mainTempo;

// The sample frame a little after this time, so that the show's clock reads at least it.
std::uint64_t introSample(double seconds)
{
    // Rounding up and adding one puts the clock just past the asked time: 3.5 s is exactly sample
    // 154350, so 154351 is used.
    return static_cast<std::uint64_t>(std::ceil(seconds * sampleRate)) + 1;
}
std::uint64_t beatSample(double beats)
{
    // Beat 20.5 falls at about sample 531794.1, which is rounded up to 531795 and then moved on to
    // 531796.
    return static_cast<std::uint64_t>(std::ceil(beats * beatSeconds * sampleRate)) + 1;
}

// The 20-unit character cell at this canvas position, one text line (size 30) high.
sf::IntRect cell(int x, int y)
{
    return {x, y, 20, 40};
}

class FramePixels : public testing::Test {
protected:
    // Saves the last frame of a failed test for a look.
    void TearDown() override
    {
        if (HasFailure() && frame.getSize().x > 0)
            std::cout << "frame saved to "
                      << saveFailedFrame(
                             frame, testing::UnitTest::GetInstance()->current_test_info()->name())
                      << "\n";
    }
    void drawAtIntro(double seconds)
    {
        stage.show.scene = stateWordReveal;
        ShowOnWindow::seekSample(stage.show.introClock, stage.show.intro, introSample(seconds));
        frame = stage.drawFrame();
    }
    void drawAtBeats(TimelineState scene, double beats)
    {
        stage.show.scene = scene;
        ShowOnWindow::seekSample(stage.show.musicClock, stage.show.music, beatSample(beats));
        frame = stage.drawFrame();
    }

    ShowOnWindow stage;
    sf::Image frame;
};

TEST_F(FramePixels, QuestionWordIsTypedOnTheIntrosSixteenths)
{
    struct Case {
        double seconds;
        int letters;
        bool answer;
        int brightest;
    };
    const Case cases[] = {
        {0.0, 1, false, 255},
        {1.2, 6, false, 255},
        {1.5, 6, true, 255},
        {3.5, 6, true, 127},  // fading: alpha 127 over black
    };
    for (const Case& c : cases) {
        drawAtIntro(c.seconds);
        for (int i = 0; i < 8; ++i) {
            const int ink = inkIn(frame, cell(100 + 20 * i, 200));
            if (i < c.letters)
                EXPECT_GT(ink, 0) << "letter " << i << " missing at " << c.seconds << " s";
            else
                EXPECT_EQ(ink, 0) << "letter " << i << " too early at " << c.seconds << " s";
        }
        EXPECT_NEAR(brightestIn(frame, {100, 200, 120, 40}), c.brightest, 1) << c.seconds << " s";
        const sf::IntRect answer{630, 260, 60, 40};
        EXPECT_EQ(inkIn(frame, answer) > 0, c.answer) << "answer at " << c.seconds << " s";
        if (c.answer) {
            EXPECT_EQ(brightestIn(frame, answer), 255) << "the answer never fades";
        }
        if (HasFailure())
            return;
    }
}

TEST_F(FramePixels, RefusalWordsStandOnTheirBarsRow)
{
    struct Case {
        double beats;
        int row;
        int letters;
    };
    const Case cases[] = {{0.0, 300, 1}, {6.7, 320, 4}, {9.0, 340, 2}, {3.6, 300, 0}};
    for (const Case& c : cases) {
        drawAtBeats(stateRefusalWords, c.beats);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(inkIn(frame, cell(100 + 20 * i, c.row)) > 0, i < c.letters)
                << "letter " << i << " at " << c.beats << " beats";
        EXPECT_EQ(inkIn(frame, {100, 300, 100, 100}), inkIn(frame, {100, c.row, 100, 40}))
            << "only the current bar's word is drawn, at " << c.beats << " beats";
        if (HasFailure())
            return;
    }
}

TEST_F(FramePixels, NameAndDateTakeTheirRainbowColours)
{
    drawAtBeats(stateEventTitle, 20.5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(hasColour(frame, cell(100 + 20 * i, 400), sf::Color::White)) << "letter " << i;
    EXPECT_EQ(inkIn(frame, cell(200, 400)), 0) << "the sixth letter shows from beat 21";

    struct Case {
        double beats;
        sf::Color colours[6];
    };
    const Case cases[] = {
        {25.0,
         {{255, 0, 0}, {255, 148, 0}, {208, 255, 0}, {59, 255, 0}, {0, 255, 84}, {0, 255, 220}}},
        {28.0,
         {{97, 255, 0}, {246, 255, 0}, {255, 110, 0}, {255, 0, 38}, {255, 0, 191}, {169, 0, 255}}},
    };
    for (const Case& c : cases) {
        drawAtBeats(stateEventTitle, c.beats);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(hasColour(frame, cell(100 + 20 * i, 400), c.colours[i]))
                << "letter " << i << " at " << c.beats << " beats";
        if (HasFailure())
            return;
    }

    drawAtBeats(stateEventTitle, 32.0);
    EXPECT_TRUE(hasColour(frame, cell(250, 400), sf::Color(255, 0, 63)))
        << "the date's first character";
    EXPECT_EQ(inkIn(frame, cell(270, 400)), 0);
}

TEST_F(FramePixels, RasterBarsFormTheRainbowBand)
{
    drawAtBeats(stateRasterBars, 52.0);
    const double beats =
        stage.show.beats();  // the phase moves 100 radians per beat: use the exact clock
    // Each bar shows its colour where no later bar covers it, from edge to edge of the canvas.
    std::vector<double> tops;
    for (int hue = 1; hue < 361; hue += 30)
        tops.push_back(barTop(hue, beats));
    int checked = 0;
    for (std::size_t bar = 0; bar < tops.size(); ++bar) {
        const sf::Color colour = hsvColor(1 + 30 * static_cast<int>(bar), 1.0f, 1.0f);
        for (int row = static_cast<int>(std::ceil(tops[bar])); row + 0.5 < tops[bar] + 10.0;
             ++row) {
            bool covered = false;
            for (std::size_t later = bar + 1; later < tops.size(); ++later)
                covered =
                    covered || (row + 0.5 > tops[later] - 0.5 && row - 0.5 < tops[later] + 10.5);
            if (covered)
                continue;
            for (unsigned x : {0u, 400u, 799u})
                EXPECT_EQ(frame.getPixel(x, static_cast<unsigned>(row)), colour)
                    << "bar " << bar + 1 << " row " << row << " x " << x;
            ++checked;
        }
    }
    EXPECT_GE(checked, 10) << "the last bar alone has ten uncovered rows";
    EXPECT_EQ(inkIn(frame, {0, 0, canvasWidth, 45}), 0) << "no bar above 50";
}

TEST_F(FramePixels, InformationScreenStandsOnDarkBlue)
{
    // Jumping straight to this state bypasses the switch to the greetings, which is where the
    // background turns blue, so the colour is set by hand.
    stage.show.clearColor = greetingsBlue;
    stage.show.scene = stateInfo;
    stage.drawFrame();
    frame = stage.drawFrame();  // the first frame was cleared black by the set-up
    // Must hold for the ink checks below to mean anything: on any other background every pixel
    // would count as ink.
    EXPECT_EQ(frame.getPixel(5, 5), greetingsBlue);
    EXPECT_GT(inkIn(frame, {210, 100, 400, 50}, greetingsBlue), 0) << "heading";
    EXPECT_GT(inkIn(frame, {50, 200, 700, 290}, greetingsBlue), 0) << "information text";
    EXPECT_GT(inkIn(frame, {230, 580, 370, 20}, greetingsBlue), 0) << "credit line";
    EXPECT_EQ(inkIn(frame, {0, 0, 200, 190}, greetingsBlue), 0);
}

// A 16:9 window: the canvas between bars, and after the switch both share the dark blue.
TEST(LetterboxedFrame, GreetingsFillTheBarsWithDarkBlue)
{
    ShowOnWindow stage(1920, 1080);
    Invitation& show = stage.show;
    ShowOnWindow::seekSample(show.musicClock, show.music, beatSample(53.6));
    show.scene = stateRasterBars;
    sf::Image frame = stage.drawFrame();
    ASSERT_EQ(frame.getSize(), sf::Vector2u(1920, 1080));
    EXPECT_EQ(show.scene, stateGreetings);
    EXPECT_EQ(frame.getPixel(0, 0), sf::Color::Black) << "the switching frame is still on black";

    frame = stage.drawFrame();
    // Canvas unit = 1.8 pixels, the canvas starting at x = 240.
    const struct {
        unsigned x, y;
        const char* where;
    } background[] = {
        {0, 0, "left bar"},        {239, 1079, "left bar"},   {1680, 0, "right bar"},
        {1919, 1079, "right bar"}, {245, 5, "canvas corner"}, {1670, 1075, "canvas corner"},
    };
    for (const auto& point : background)
        EXPECT_EQ(frame.getPixel(point.x, point.y), greetingsBlue) << point.where;
    EXPECT_TRUE(hasColour(frame, {240 + 450, 180, 432, 90}, sf::Color::White)) << "heading";
    EXPECT_TRUE(hasColour(frame, {240 + 90, 360, 1350, 450}, sf::Color::White))
        << "greetings block";
    EXPECT_EQ(inkIn(frame, {0, 0, 240, 1080}, greetingsBlue), 0) << "nothing drawn in the left bar";
    EXPECT_EQ(inkIn(frame, {1680, 0, 240, 1080}, greetingsBlue), 0)
        << "nothing drawn in the right bar";
    if (HasFailure())
        std::cout << "frame saved to " << saveFailedFrame(frame, "GreetingsFillTheBarsWithDarkBlue")
                  << "\n";
}

}  // namespace
