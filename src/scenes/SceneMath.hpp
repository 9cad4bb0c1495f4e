#pragma once

// The arithmetic of the scenes, one small function per formula, each defined in the file of the
// scene that draws with it. Times are the values the scene has just read from the music.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Word reveal: letters of the question word shown at a time of the intro track, in seconds.
int revealedLetters(float introSeconds, std::size_t wordLength);
// Word reveal: alpha of the question word's letters from the fade's start on.
std::uint8_t fadeAlpha(float introSeconds);
// Word reveal: canvas y of the answer once the main track plays; rises 30 units per beat.
int answerY(double beats);

// Refusal words: the bar of the main track, and the letters shown in it before the word's length
// is applied (may be 0 or negative).
unsigned refusalBar(double beats);
int refusalCount(unsigned bar, double beats);
// Refusal words: true in the last half beat of a bar, which is left blank.
bool refusalBlank(double beats);

// Hello line: helloX after one frame of the crawl, and during the glitch.
std::int32_t crawlX(std::int32_t helloX, double beats);
std::int32_t glitchX(double beats);
// Hello line: hue and canvas y of letter i.
int helloHue(std::size_t i, double beats);
float helloY(std::size_t i, double beats);

// Event title: letters of the name and characters of the date shown at a beat.
int nameLetters(double beats, std::size_t nameLength);
int dateLetters(double beats, std::size_t dateLength);
// Event title: the hue of name letter i, or none while the name is still white.
std::optional<int> nameHue(std::size_t i, double beats);
int dateHue(std::size_t j, double beats);

// Raster bars: canvas y of the top of the bar of this hue.
double barTop(int hue, double beats);

// Information screen: the seconds from now to the event's start, the countdown phrase for them
// in the show's words, and the text with the phrase in place of its first "%s".
struct CountdownWords {
    std::wstring_view before, after;  // either side of the seconds while the start is ahead
    std::wstring_view past;           // the whole phrase once it has come
};
std::int64_t secondsUntil(std::int64_t eventTime, std::int64_t nowSeconds);
std::wstring countdownPhrase(std::int64_t remaining, const CountdownWords& words);
std::wstring withCountdown(std::wstring text, const std::wstring& phrase);
