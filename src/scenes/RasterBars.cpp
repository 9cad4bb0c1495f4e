#include "Invitation.hpp"
#include "ShowConstants.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneMath.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderStates.hpp>

#include <cmath>

namespace {

constexpr int firstHue = 1;               // degrees
constexpr int hueStep = 30;               // degrees between bars: twelve bars
constexpr int hueEnd = 361;               // degrees, the first hue past the last bar
constexpr double huePerRadian = 360.0;    // degrees of hue per radian of a bar's phase
constexpr double swing = 150.0;           // canvas units either side of the middle
constexpr double middleY = 200.0;         // canvas y of the band's middle
constexpr double phasePerBeat = 100.0;    // radians: the band lands somewhere new each frame
constexpr float barWidth = canvasWidth;   // the canvas's full width
constexpr float barHeight = 10.0f;        // canvas units

void drawBar(sf::RenderWindow& window, sf::Color colour, double y)
{
    sf::RectangleShape bar(sf::Vector2f(barWidth, barHeight));
    bar.setFillColor(colour);
    bar.setPosition(0.0f, static_cast<float>(y));
    window.draw(bar, sf::RenderStates::Default);
}

}  // namespace

// The hue enters the sine as a phase of a radian per 360 degrees: neighbouring bars are 1/12
// radian apart, so the band stays together while the beat throws it about.
double barTop(int hue, double beats)
{
    return std::sin(hue / huePerRadian + beats * phasePerBeat) * swing + middleY;
}

// A flickering band of twelve rainbow bars behind the glitching hello text.
void Invitation::drawRasterBars()
{
    for (int hue = firstHue; hue < hueEnd; hue += hueStep) {
        const sf::Color colour = hsvColor(hue, 1.0f, 1.0f);
        drawBar(*window, colour, barTop(hue, beats()));
    }
}
