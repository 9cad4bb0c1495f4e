// The soundtrack made before the first frame: the timeline planned from the frame rate and the
// main track's length, the intro up to the handover frame's first sample, the main track from
// exactly there, silence to the end; refused tracks and a full disk reported.
#include "FrameClock.hpp"
#include "Soundtrack.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned rate = 100;  // samples per second: at 10 fps, ten samples a frame

// A stereo buffer whose sample frame i holds base + i on both channels.
sf::SoundBuffer rampBuffer(int base, std::size_t frames, unsigned channels = 2)
{
    std::vector<sf::Int16> samples;
    for (std::size_t i = 0; i < frames; ++i)
        for (unsigned channel = 0; channel < channels; ++channel)
            samples.push_back(static_cast<sf::Int16>(base + static_cast<int>(i)));
    sf::SoundBuffer buffer;
    buffer.loadFromSamples(samples.data(), samples.size(), channels, rate);
    return buffer;
}

TEST(Soundtrack, PlansAndAssemblesAtWholeAndOddFrameRates)
{
    const sf::SoundBuffer intro = rampBuffer(1000, 450);  // 4.5 s: cut at the handover
    const sf::SoundBuffer music = rampBuffer(5000, 25);   // 0.25 s
    struct Case {
        unsigned fps;
        std::int64_t hold, handover, information, frames;
    };
    const Case cases[] = {
        {10, 3, 40, 43, 47},  // 2.5 frames of main track: the third finds it played out
        {7, 2, 28, 30, 33},   // 14.28 samples a frame: every first sample rounded down
        {1, 0, 4, 5, 6},
    };
    for (const Case& c : cases) {
        const TimelinePlan plan = planTimeline(c.fps, music, c.hold);
        EXPECT_EQ(plan.handoverFrame, c.handover) << c.fps << " fps";
        EXPECT_EQ(plan.informationFrame, c.information) << c.fps << " fps";
        EXPECT_EQ(plan.frames, c.frames) << c.fps << " fps";

        const FrameClock clock(c.fps);
        const std::int64_t handover = clock.firstSample(plan.handoverFrame, rate);
        const std::vector<sf::Int16> samples = soundtrackSamples(intro, music, plan, c.fps);
        ASSERT_EQ(std::int64_t(samples.size()), 2 * clock.firstSample(plan.frames, rate))
            << c.fps << " fps";
        for (std::int64_t s = 0; s < std::int64_t(samples.size() / 2); ++s) {
            const int wanted = s < handover        ? 1000 + s
                               : s < handover + 25 ? 5000 + s - handover
                                                   : 0;
            ASSERT_EQ(samples[2 * s], wanted) << c.fps << " fps, sample " << s;
            ASSERT_EQ(samples[2 * s + 1], wanted) << c.fps << " fps, sample " << s;
        }
    }
}

TEST(Soundtrack, ReportsWhatCannotBeWritten)
{
    const sf::SoundBuffer intro = rampBuffer(1000, 450);
    const sf::SoundBuffer music = rampBuffer(5000, 25);
    const TimelinePlan plan = planTimeline(10, music, 3);
    std::string error;
    EXPECT_FALSE(writeSoundtrack("/dev/full", intro, music, plan, 10, error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_FALSE(writeSoundtrack("/dev/null", rampBuffer(1000, 10, 1), music, plan, 10, error));
    EXPECT_NE(error.find("differ in sample rate or channels"), std::string::npos) << error;
    EXPECT_TRUE(writeSoundtrack("/dev/null", intro, music, plan, 10, error)) << error;
}

}  // namespace
