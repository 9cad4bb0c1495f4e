// The scenes' arithmetic against the show's worked values: letter counts, moves, tops, hues and
// the countdown.
#include "Calendar.hpp"
#include "Invitation.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneMath.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace {

// Runs the scenes' timing and colour functions over tables of beats or seconds and compares the
// results with worked values. Hues are also passed on to hsvColor, so a hue and the colour drawn
// from it are checked together. The countdown is followed from secondsUntil through
// countdownPhrase, and withCountdown is checked separately for putting a phrase into a text. The
// tests share only constants, so their order does not matter.
constexpr std::size_t questionLength = 6;  // "Brint?"
constexpr std::size_t refusalLength = 4;   // every refusal word
constexpr std::size_t nameLength = 6;      // "Quórel"
constexpr std::size_t dateLength = 23;     // "2021-08-14 @ 15:00 CEST"

TEST(WordReveal, ShowsTheLettersOfEachSixteenth)
{
    struct Case {
        float seconds;
        std::size_t wordLength;
        int letters;
    };
    const Case cases[] = {
        {0.0f, questionLength, 1},
        {0.1f, questionLength, 1},  // sixteenths 0 and 0
        {0.25f, questionLength, 2},
        {0.45f, questionLength, 3},
        {0.9f, questionLength, 4},
        {1.1f, questionLength, 5},
        {1.2f, questionLength, 6},
        {1.5f, questionLength, 6},
        {3.99f, questionLength, 6},
        {60.0f, questionLength, 6},  // the table stops at its last entry
        {1.45f, 10, 7},
        {60.0f, 10, 8},  // a longer word never shows beyond its eighth letter
        {0.0f, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(revealedLetters(c.seconds, c.wordLength), c.letters)
            << c.seconds << " s, word of " << c.wordLength;
}

TEST(WordReveal, FadesTheWordInItsFourthSecond)
{
    struct Case {
        float seconds;
        int alpha;
    };
    const Case cases[] = {{3.0f, 255}, {3.5f, 127}, {3.999f, 0}, {4.0f, 0}, {4.5f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(fadeAlpha(c.seconds), c.alpha) << c.seconds << " s";
}

TEST(WordReveal, RaisesTheAnswerWithTheBeats)
{
    struct Case {
        double beats;
        int y;
    };
    const Case cases[] = {{0.0, 260}, {1.0, 230}, {5.0, 110}, {16.0, -220}, {0.01, 260}};
    for (const Case& c : cases)
        EXPECT_EQ(answerY(c.beats), c.y) << c.beats << " beats";
}

TEST(RefusalWords, TypesOneWordPerBar)
{
    // count: letters before the word's length is applied; 0 or less shows nothing.
    struct Case {
        double beats;
        unsigned bar;
        bool blank;
        int count;
    };
    const Case cases[] = {
        {0.0, 0, false, 1}, {1.0, 0, false, 2},  {2.5, 0, false, 3}, {3.5, 0, false, 4},
        {3.6, 0, true, 4},  {4.2, 1, false, -1}, {5.0, 1, false, 1}, {5.5, 1, false, 2},
        {6.7, 1, false, 4}, {7.6, 1, true, 6},   {9.0, 2, false, 2}, {12.5, 3, false, 0},
        {15.9, 3, true, 6}, {16.0, 4, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalBar(c.beats), c.bar) << c.beats << " beats";
        EXPECT_EQ(refusalBlank(c.beats), c.blank) << c.beats << " beats";
        EXPECT_EQ(refusalCount(c.bar, c.beats), c.count) << c.beats << " beats";
    }
    EXPECT_GT(refusalCount(1, 7.4), static_cast<int>(refusalLength));  // clipped to the word
}

TEST(HelloText, CrawlsThenGlitches)
{
    struct Crawl {
        std::int32_t from;
        double beats;
        std::int32_t to;
    };
    const Crawl crawls[] = {{800, 48.0, 790}, {500, 50.0, 494}, {-100, 50.0, -105}};
    for (const Crawl& c : crawls)
        EXPECT_EQ(crawlX(c.from, c.beats), c.to) << "from " << c.from << " at " << c.beats;

    struct Glitch {
        double beats;
        std::int32_t x;
    };
    const Glitch glitches[] = {{52.0, -9995}, {52.25, 8751}, {53.0, 4425}};
    for (const Glitch& g : glitches)
        EXPECT_EQ(glitchX(g.beats), g.x) << g.beats << " beats";
}

TEST(HelloText, ColoursAndWavesTheFirstLetter)
{
    EXPECT_EQ(helloHue(0, 48.0), -276);
    // Hues may be negative and hsvColor has to wrap them: -276 + 360 = 84, which is 24 degrees
    // past yellow, so red falls to 255 * (1 - 24/60) = 153.
    EXPECT_EQ(hsvColor(helloHue(0, 48.0), 1.0f, 1.0f), sf::Color(153, 255, 0));
    EXPECT_NEAR(helloY(0, 48.0), 473.11f, 0.01f);
}

TEST(RasterBars, SwingTheBandWithTheBeats)
{
    struct Case {
        double beats;
        double tops[12];
    };
    const Case cases[] = {
        {51.5,
         {79.54, 72.52, 66.38, 61.17, 56.93, 53.67, 51.43, 50.23, 50.06, 50.93, 52.84, 55.77}},
        {52.0,
         {107.21, 97.73, 88.95, 80.94, 73.76, 67.45, 62.07, 57.64, 54.20, 51.77, 50.37, 50.01}},
        {53.0,
         {179.67, 167.37, 155.29, 143.53, 132.16, 121.26, 110.91, 101.17, 92.12, 83.82, 76.33,
          69.69}},
    };
    for (const Case& c : cases)
        for (int bar = 0; bar < 12; ++bar)
            EXPECT_NEAR(barTop(1 + 30 * bar, c.beats), c.tops[bar], 0.006)
                << "bar " << bar + 1 << " at " << c.beats << " beats";
}

TEST(EventTitle, TypesTheNameAndTheDate)
{
    struct Case {
        double beats;
        int letters;
    };
    const Case nameCases[] = {{16.0, 1}, {16.99, 1}, {20.5, 5}, {21.0, 6}, {50.0, 6}};
    for (const Case& c : nameCases)
        EXPECT_EQ(nameLetters(c.beats, nameLength), c.letters) << c.beats << " beats";
    const Case dateCases[] = {{32.0, 1},   {32.49, 1}, {32.5, 2},
                              {42.99, 22}, {43.0, 23}, {50.0, 23}};
    for (const Case& c : dateCases)
        EXPECT_EQ(dateLetters(c.beats, dateLength), c.letters) << c.beats << " beats";
}

TEST(EventTitle, KeepsTheNameWhiteUntilBeat24)
{
    for (std::size_t i = 0; i < nameLength; ++i)
        EXPECT_FALSE(nameHue(i, 23.99).has_value()) << "letter " << i;
}

TEST(EventTitle, ColoursTheNameInRainbows)
{
    struct Case {
        double beats;
        int hues[6];
        sf::Color colours[6];
    };
    const Case cases[] = {
        {24.0,
         {0, 35, 71, 106, 140, 172},  // frozen from beat 24 to 28
         {{255, 0, 0}, {255, 148, 0}, {208, 255, 0}, {59, 255, 0}, {0, 255, 84}, {0, 255, 220}}},
        {25.0,
         {0, 35, 71, 106, 140, 172},
         {{255, 0, 0}, {255, 148, 0}, {208, 255, 0}, {59, 255, 0}, {0, 255, 84}, {0, 255, 220}}},
        {28.0,
         {97, 62, 26, -9, -45, -80},
         {{97, 255, 0}, {246, 255, 0}, {255, 110, 0}, {255, 0, 38}, {255, 0, 191}, {169, 0, 255}}},
    };
    for (const Case& c : cases)
        for (std::size_t i = 0; i < nameLength; ++i) {
            const std::optional<int> hue = nameHue(i, c.beats);
            ASSERT_TRUE(hue.has_value()) << "letter " << i << " at " << c.beats;
            EXPECT_EQ(*hue, c.hues[i]) << "letter " << i << " at " << c.beats;
            EXPECT_EQ(hsvColor(*hue, 1.0f, 1.0f), c.colours[i])
                << "letter " << i << " at " << c.beats;
        }
}

TEST(EventTitle, RunsTheDateOnFromTheNamesColours)
{
    EXPECT_EQ(dateHue(0, 32.0), 345);
    EXPECT_EQ(hsvColor(dateHue(0, 32.0), 1.0f, 1.0f), sf::Color(255, 0, 63));
    // The name's letters are 0 to 5, so the date's first letter takes the hue of index 7, leaving
    // index 6 as a gap between them.
    EXPECT_EQ(dateHue(0, 40.0), nameHue(7, 40.0).value());
}

constexpr std::int64_t eventTime = 1628946000;

TEST(Countdown, CountsWholeSecondsToTheStart)
{
    const CountdownWords words = Invitation(nullptr).countdownWords;  // literals: they outlive it
    struct Case {
        std::int64_t nowSeconds;
        const wchar_t* phrase;
    };
    const Case cases[] = {
        {eventTime - 1,
         L"that's in 1 seconds!"},  // also 0.9 s before: the clock reads whole seconds
        {eventTime, L"that's in the past!"},
        {eventTime + 5, L"that's in the past!"},
        {eventTime - 86400, L"that's in 86400 seconds!"},
        {0, L"that's in 1628946000 seconds!"},  // printed in full, no separators
        {9300000000, L"that's in the past!"},   // 2264: past a count of nanoseconds in 64 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(countdownPhrase(secondsUntil(eventTime, c.nowSeconds), words), c.phrase)
            << "now " << c.nowSeconds;
}

TEST(Countdown, ReadsTheWallClockInWholeSeconds)
{
    // Read before the calendar to give a lower bound; the second may turn over between the two
    // reads, hence the allowance of one.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t now = systemCalendar().unixSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 1);
}

TEST(Countdown, FillsOnlyTheFirstSlot)
{
    // The second %s must survive as plain text, and a lone % at the end must not be taken for a
    // slot.
    EXPECT_EQ(withCountdown(L"  (%s)\n%s", L"soon"), L"  (soon)\n%s");
    EXPECT_EQ(withCountdown(L"no slot here", L"soon"), L"no slot here");
    EXPECT_EQ(withCountdown(L"%", L"soon"), L"%");
}

}  // namespace
