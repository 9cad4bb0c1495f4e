#include "Invitation.hpp"
#include "ShowConstants.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneMath.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Transform.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <cmath>
#include <iterator>

namespace {

constexpr int firstHue = 1;              // degrees
constexpr int hueStep = 30;              // degrees between bars: twelve bars
constexpr int hueEnd = 361;              // degrees, the first hue past the last bar
constexpr double huePerRadian = 360.0;   // degrees of hue per radian of a bar's phase
constexpr double swing = 150.0;          // canvas units either side of the middle
constexpr double middleY = 200.0;        // canvas y of the band's middle
constexpr double phasePerBeat = 100.0;   // radians: the band lands somewhere new each frame
constexpr float barWidth = canvasWidth;  // the canvas's full width
constexpr float barHeight = 10.0f;       // canvas units

// The bar as two triangles split along a diagonal, moved into place by the transform of a shape at
// (0, y): the corners and the transform of a rectangle shape, so the same pixels, however the
// rectangle is cut. A shape draws it as a fan of four thin triangles from its centre, which
// software OpenGL fills at several times the cost of the two (the raster bars' frame, measured).
void drawBar(sf::RenderWindow& window, sf::Color colour, double y)
{
    const sf::Vertex corners[] = {
        {{0.0f, 0.0f}, colour}, {{barWidth, 0.0f}, colour},      {{barWidth, barHeight}, colour},
        {{0.0f, 0.0f}, colour}, {{barWidth, barHeight}, colour}, {{0.0f, barHeight}, colour},
    };
    sf::Transform place;
    place.translate(0.0f, static_cast<float>(y));
    window.draw(corners, std::size(corners), sf::Triangles, sf::RenderStates(place));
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
