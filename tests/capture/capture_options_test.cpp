// The capture's command line and its exact arithmetic of times: sizes and ranges, show times as
// frames, still names, the --now forms, and where each frame's samples start.
#include "CanvasPlacement.hpp"
#include "CaptureOptions.hpp"
#include "FrameClock.hpp"
#include "ShowTiming.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

ParsedOptions parse(std::vector<std::string> arguments)
{
    return parseCaptureOptions(arguments);
}

TEST(CaptureOptions, DefaultsAndEveryOptionTaken)
{
    const ParsedOptions plain = parse({"show.mkv"});
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.width, 1920u);
    EXPECT_EQ(plain.options.height, 1080u);
    EXPECT_EQ(plain.options.fps, 60u);
    EXPECT_EQ(plain.options.hold.roundedFrames(60), 300);
    EXPECT_FALSE(plain.options.now.has_value());

    const ParsedOptions full = parse({"--size", "320x240", "--fps", "25", "--hold", "1.5", "--now",
                                      "2021-08-14T13:00:00Z", "a.mp4"});
    ASSERT_EQ(full.error, "");
    EXPECT_EQ(full.options.width, 320u);
    EXPECT_EQ(full.options.height, 240u);
    EXPECT_EQ(full.options.fps, 25u);
    EXPECT_EQ(full.options.hold.roundedFrames(25), 38);  // 37.5 frames, rounded half up
    EXPECT_EQ(full.options.container, CaptureOptions::Container::mp4);
    EXPECT_EQ(full.options.now->seconds, 1628946000);

    const ParsedOptions stills = parse({"--stills", "pictures", "--at", "prompt,34.5,1"});
    ASSERT_EQ(stills.error, "");
    ASSERT_EQ(stills.options.stills.size(), 3u);
    EXPECT_TRUE(stills.options.stills[0].prompt);
    EXPECT_EQ(stills.options.stills[1].at.stillName(), "0034.50");
    EXPECT_EQ(stills.options.stills[2].at.stillName(), "0001.00");

    const ParsedOptions named = parse({"--stills", "d", "--at", "title=31,question=prompt,34.5"});
    ASSERT_EQ(named.error, "");
    ASSERT_EQ(named.options.stills.size(), 3u);
    EXPECT_EQ(named.options.stills[0].name, "title");
    EXPECT_EQ(named.options.stills[0].at.frameAt(60), 1860);
    EXPECT_EQ(named.options.stills[1].name, "question");
    EXPECT_TRUE(named.options.stills[1].prompt);
    EXPECT_EQ(named.options.stills[2].name, "0034.50");

    // A picture asked for twice, by its time or by its name, is a mistake in the list: named.
    for (const auto& [list, repeated] :
         {std::pair<const char*, const char*>{"34.5,1,34.50",
                                              "'34.50' asks a second time for 0034.50.png"},
          {"title=31,prompt,title=32", "'title=32' asks a second time for title.png"},
          {"prompt,prompt", "'prompt' asks a second time for prompt.png"}})
        EXPECT_EQ(parse({"--stills", "d", "--at", list}).error, std::string("--at: ") + repeated)
            << list;
}

// The canvas enlarged by the largest whole factor that fits, centred; exact is the default from a
// factor of 2 on, and --scale says otherwise.
TEST(CanvasPlacement, WholeFactorCentredAndTheDefaultScale)
{
    struct Case {
        const char* size;
        unsigned factor, left, top;
        Scale byDefault;
    };
    const Case cases[] = {
        {"3840x2160", 3, 720, 180, Scale::exact},
        {"2400x1800", 3, 0, 0, Scale::exact},
        {"1600x1200", 2, 0, 0, Scale::exact},
        {"7680x4320", 7, 1040, 60, Scale::exact},
        {"1920x1080", 1, 560, 240, Scale::smooth},
        {"801x601", 1, 0, 0, Scale::smooth},  // an odd pixel of black goes right and below
        {"800x600", 1, 0, 0, Scale::smooth},
        {"640x480", 0, 0, 0, Scale::smooth},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse({"--size", c.size, "a.mkv"});
        ASSERT_EQ(parsed.error, "") << c.size;
        const CanvasPlacement placement =
            exactPlacement(parsed.options.width, parsed.options.height);
        if (c.factor > 0) {
            EXPECT_EQ(placement.factor, c.factor) << c.size;
            EXPECT_EQ(placement.left, c.left) << c.size;
            EXPECT_EQ(placement.top, c.top) << c.size;
        } else {
            EXPECT_EQ(placement.factor, 0u) << c.size;
        }
        EXPECT_EQ(*parsed.options.scale, c.byDefault) << c.size;
    }
    EXPECT_EQ(*parse({"--scale", "smooth", "--size", "3840x2160", "a.mp4"}).options.scale,
              Scale::smooth);
    EXPECT_EQ(*parse({"--size", "1920x1080", "--scale", "exact", "a.mp4"}).options.scale,
              Scale::exact);
}

TEST(CaptureOptions, RefusesWhatIsNoCommandLine)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* words;
    };
    const Case cases[] = {
        {{"--fast", "a.mkv"}, "unknown option --fast"},
        {{"-x", "a.mkv"}, "unknown option -x"},
        {{"--size", "16x", "a.mkv"}, "not a size"},
        {{"--size", "15x100", "a.mkv"}, "out of range"},
        {{"--size", "7681x100", "a.mkv"}, "out of range"},
        {{"--size", "100x4321", "a.mkv"}, "out of range"},
        {{"--fps", "241", "a.mkv"}, "out of range"},
        {{"--fps", "0", "a.mkv"}, "out of range"},
        {{"--fps", "2.5", "a.mkv"}, "not a whole number"},
        {{"--hold", "3601", "a.mkv"}, "--hold"},
        {{"--hold", "1.2345678", "a.mkv"}, "--hold"},
        {{"--hold", "", "a.mkv"}, "--hold"},
        {{"--fps"}, "needs a value"},
        {{"a.mkv", "b.mkv"}, "one OUTPUT only"},
        {{"a.webm"}, "must end in .mkv"},
        {{"--size", "101x100", "a.mp4"}, "even width and height"},
        {{"--stills", "d", "--at", "1,"}, "not a list"},
        {{"--stills", "d", "--at", "1", "--hold", "2"}, "--hold belongs to a video"},
        {{"--stills", "d", "--at", "1", "a.mkv"}, "takes no OUTPUT"},
        {{"--now", "2021-08-14 13:00:00Z", "a.mkv"}, "--now"},
        {{"--scale", "sharp", "a.mkv"}, "neither exact nor smooth"},
        {{"--scale", "exact", "--size", "640x480", "a.mkv"},
         "--scale exact needs a size of at least 800x600"},
        {{"--stills", "d", "--at", "../up=1"}, "not a picture's name"},
        {{"--stills", "d", "--at", "a=b"}, "'b' is not a show time"},
        {{"--headless", "x", "y.mkv"}, "one OUTPUT only"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse(c.arguments);
        EXPECT_NE(parsed.error.find(c.words), std::string::npos)
            << "'" << parsed.error << "' should say '" << c.words << "'";
    }
}

TEST(IsoTime, ReadsZonesAndFractions)
{
    struct Case {
        const char* text;
        long long seconds;
        long long nanoseconds;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0, 0},
        {"2021-08-14T15:00:00+02:00", 1628946000, 0},
        {"2021-08-14T08:30:00-04:30", 1628946000, 0},
        {"2021-08-13T15:00:00.25+02:00", 1628859600, 250000000},
        {"2024-02-29T00:00:00Z", 1709164800, 0},
        {"2000-03-01T00:00:00Z", 951868800, 0},    // a century that keeps its leap day
        {"1969-12-31T23:59:59Z", -1, 0},           // before 1970
        {"2300-01-01T00:00:00Z", 10413792000, 0},  // past where 64 bits of nanoseconds end
    };
    for (const Case& c : cases) {
        const std::optional<UnixTime> time = parseIsoTime(c.text);
        ASSERT_TRUE(time.has_value()) << c.text;
        EXPECT_EQ(time->seconds, c.seconds) << c.text;
        EXPECT_EQ(time->nanoseconds, c.nanoseconds) << c.text;
    }
    for (const char* bad : {"2021-08-14T15:00:00", "2021-02-29T00:00:00Z", "2021-08-14T24:00:00Z",
                            "2021-08-14T15:00:00+2:00", "2021-08-14T15:00:00.Z", "tomorrow"})
        EXPECT_FALSE(parseIsoTime(bad).has_value()) << bad;
}

TEST(DecimalSeconds, ShowTimesBecomeFramesExactly)
{
    const auto at = [](const char* text) {
        return parse({"--stills", "d", "--at", text}).options.stills[0].at;
    };
    EXPECT_EQ(at("34.5").frameAt(60), 2070);  // not 2069: no binary fraction on the way
    EXPECT_EQ(at("0.1").frameAt(30), 3);
    EXPECT_EQ(at("1.99").frameAt(1), 1);  // the last frame not later than the time
    EXPECT_EQ(at("0.004").frameAt(240), 0);
    EXPECT_EQ(at("3600").frameAt(240), 864000);
    EXPECT_EQ(at("0.125").stillName(), "0000.125");
    EXPECT_EQ(at("7").stillName(), "0007.00");
}

// Each frame gets its share of the second's samples, give or take one, and every whole second
// ends on its exact sample, in the first minute of a capture and in the last minutes of its first
// hour and its first day: the hour's sample numbers outgrow a float's 24 bits, the day's 32 bits.
// The rates: 1 and 240, the ends of --fps; 7, 25, 30, 50 and 60, which divide 44100; 24, 144 and
// 240, which do not, so that a quotient taken before the product loses samples every frame; 23
// and 239, primes whose remainders take every value.
TEST(FrameClock, SamplesNeverDriftAtAnyFrameRate)
{
    constexpr unsigned rate = 44100;
    constexpr std::int64_t minute = 60, hour = 3600, day = 86400;  // seconds
    for (const unsigned fps : {1u, 7u, 23u, 24u, 25u, 30u, 50u, 60u, 144u, 239u, 240u}) {
        const FrameClock clock(fps);
        for (const std::int64_t from : {std::int64_t{0}, hour - minute, day - minute}) {
            for (std::int64_t n = from * fps; n < (from + minute) * fps; ++n) {
                const std::int64_t share =
                    clock.firstSample(n + 1, rate) - clock.firstSample(n, rate);
                ASSERT_TRUE(share == rate / fps || share == rate / fps + 1)
                    << fps << " fps, frame " << n;
                const std::int64_t frames = n + 1;
                if (frames % fps == 0) {
                    ASSERT_EQ(clock.firstSample(frames, rate), frames / fps * rate)
                        << fps << " fps, " << frames / fps << " s";
                }
            }
        }
    }
}

TEST(FrameClock, ShowTimeAndCalendarFollowTheFrame)
{
    FrameClock clock(60);
    clock.frame = static_cast<std::int64_t>(handoverSeconds) * 60;
    EXPECT_EQ(clock.now(), sf::seconds(handoverSeconds)) << "the handover's frame reads it exactly";
    clock.frame = 1;
    EXPECT_EQ(clock.now(), sf::microseconds(16666)) << "truncated to the microsecond";

    const UnixTime start{1628859600, 999999999};  // a nanosecond before a whole second
    const FrameCalendar calendar(clock, start);
    clock.frame = 0;
    EXPECT_EQ(calendar.unixSeconds(), 1628859600);
    clock.frame = 1;
    EXPECT_EQ(calendar.unixSeconds(), 1628859601);
    clock.frame = 3600LL * 60 * 24;  // a day of show
    EXPECT_EQ(calendar.unixSeconds(), 1628859600 + 86400);
}

}  // namespace
