#include "Invitation.hpp"
#include "ShowConstants.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"

#include <cmath>

namespace {

constexpr double barsFrom = 51.5;        // beats: the raster bars join in
constexpr double greetingsFrom = 53.5;   // beats: the greetings take over
constexpr double glitchFrom = 52.0;      // beats: the crawl breaks into the glitch
constexpr double shakeFrom = 48.0;       // beats: the shake grows from nothing here
constexpr double crawlStep = 10.0;       // canvas units per frame to the left
constexpr double shakePerBeat = 5.0;     // canvas units of shake per frame, per beat since 48
constexpr double glitchReach = 10000.0;  // canvas units either side of the origin
constexpr unsigned textSize = 20;
constexpr float letterPitch = 20.0f;     // canvas units between letters
constexpr double waveY = 500.0;          // canvas y of the wave's middle
constexpr double waveHeight = 35.0;      // canvas units either side of it

}  // namespace

std::int32_t crawlX(std::int32_t helloX, double beats)
{
    return static_cast<std::int32_t>(
        helloX - ((std::sin(10.0 * beats) * (beats - shakeFrom)) * shakePerBeat + crawlStep));
}

std::int32_t glitchX(double beats)
{
    return static_cast<std::int32_t>(
        std::cos(14.44 * beats + std::sin(std::pow(std::sin(60.0 * beats), 5.0))) * glitchReach);
}

int helloHue(std::size_t i, double beats)
{
    return rainbowHue(static_cast<double>(i) / 10.0 + beats);
}

float helloY(std::size_t i, double beats)
{
    return static_cast<float>(waveY + waveHeight * std::sin(static_cast<double>(i) / 5.0 + beats));
}

// The hello line crawling in from the right in waving rainbow letters, then breaking into the
// glitch. The crawl counts frames, not time: it moves once per call.
void Invitation::drawHelloText()
{
    if (scene <= stateHelloText && beats() >= barsFrom) {
        scene = stateRasterBars;
    } else if (scene <= stateRasterBars && beats() >= greetingsFrom) {  // one switch per frame, never two
        scene = stateGreetings;
        clearColor = greetingsBlue;  // shows from the next frame on: present clears after display
    }

    sf::Text text = sceneText(font, textSize);

    if (beats() < glitchFrom)
        helloX = crawlX(helloX, beats());
    else
        helloX = glitchX(beats());

    // Every letter, on the canvas or not. helloX and the cells are whole numbers far below 2^24,
    // which a float holds exactly.
    for (std::size_t i = 0; i < helloText.size(); ++i) {
        text.setFillColor(hsvColor(helloHue(i, beats()), 1.0f, 1.0f));
        drawInCell(*window, text, helloText[i], static_cast<float>(helloX), letterPitch, i, helloY(i, beats()));
    }
}
