#include "Invitation.hpp"
#include "ShowConstants.hpp"
#include "ShowTiming.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"

#include <cmath>

namespace {

constexpr double glitchFrom = 52.0;           // beats: the crawl breaks into the glitch
constexpr double shakeFrom = helloFromBeat;   // beats: the shake grows from nothing here
constexpr double crawlStep = 10.0;            // canvas units per frame to the left
constexpr double shakePerBeat = 5.0;          // canvas units of shake per frame, per beat since 48
constexpr double shakeRate = 10.0;            // radians of the shake's sine per beat
constexpr double glitchSweepRate = 14.44;     // radians per beat of the glitch's swing
constexpr double glitchJitterRate = 60.0;     // radians per beat of the jitter on that swing
constexpr double glitchJitterPower = 5.0;     // odd: sharpens the jitter's peaks, keeps its sign
constexpr double glitchReach = 10000.0;       // canvas units either side of the origin
constexpr double lettersPerHueRadian = 10.0;  // letters per radian of the rainbow's phase
constexpr double lettersPerWaveRadian = 5.0;  // letters per radian of the wave
constexpr unsigned textSize = 20;
constexpr float letterPitch = 20.0f;  // canvas units between letters
constexpr float letterReach = 20.0f;  // canvas units a glyph reaches past its cell, at most
constexpr double waveY = 500.0;       // canvas y of the wave's middle
constexpr double waveHeight = 35.0;   // canvas units either side of it

// Whether any of a letter in the cell at x can show: one wholly off the canvas would be clipped.
bool onCanvas(float x)
{
    return x + letterPitch + letterReach > 0.0f &&
           x - letterReach < static_cast<float>(canvasWidth);
}

}  // namespace

std::int32_t crawlX(std::int32_t helloX, double beats)
{
    return static_cast<std::int32_t>(
        helloX - ((std::sin(shakeRate * beats) * (beats - shakeFrom)) * shakePerBeat + crawlStep));
}

std::int32_t glitchX(double beats)
{
    const double jitter = std::sin(std::pow(std::sin(glitchJitterRate * beats), glitchJitterPower));
    return static_cast<std::int32_t>(std::cos(glitchSweepRate * beats + jitter) * glitchReach);
}

// The rainbow and the wave both move on by a radian per beat.
int helloHue(std::size_t i, double beats)
{
    return rainbowHue(static_cast<double>(i) / lettersPerHueRadian + beats);
}

float helloY(std::size_t i, double beats)
{
    const double phase = static_cast<double>(i) / lettersPerWaveRadian + beats;
    return static_cast<float>(waveY + waveHeight * std::sin(phase));
}

// The hello line crawling in from the right in waving rainbow letters, then breaking into the
// glitch. The crawl counts frames, not time: it moves once per call.
void Invitation::drawHelloText()
{
    // One switch per frame, never two.
    if (scene <= stateHelloText && beats() >= barsFromBeat) {
        scene = stateRasterBars;
    } else if (scene <= stateRasterBars && beats() >= greetingsFromBeat) {
        scene = stateGreetings;
        clearColor = greetingsBlue;  // shows from the next frame on: present clears after display
    }

    sf::Text text = sceneText(font, textSize);

    if (beats() < glitchFrom)
        helloX = crawlX(helloX, beats());
    else
        helloX = glitchX(beats());

    // The letters that can show; most of the line is off the canvas. helloX and the cells are
    // whole numbers far below 2^24, which a float holds exactly.
    for (std::size_t i = 0; i < helloText.size(); ++i) {
        if (!onCanvas(static_cast<float>(helloX) + letterPitch * static_cast<float>(i)))
            continue;
        text.setFillColor(hsvColor(helloHue(i, beats()), 1.0f, 1.0f));
        drawInCell(*window, text, helloText[i], static_cast<float>(helloX), letterPitch, i,
                   helloY(i, beats()));
    }
}
