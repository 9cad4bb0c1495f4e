#include "scenes/HsvColor.hpp"

#include <SFML/Config.hpp>

#include <cmath>

namespace {

constexpr int fullTurn = 360;    // degrees
constexpr int sectorWidth = 60;  // degrees per sector of the colour wheel
constexpr float channelMax = 255.0f;

float clampUnit(float x)
{
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}

// The low eight bits of a truncated level; the clamps keep it within 0..255.
sf::Uint8 level(float x)
{
    return static_cast<sf::Uint8>(static_cast<int>(x));
}

}  // namespace

sf::Color hsvColor(int hue, float saturation, float value)
{
    int h = hue % fullTurn;  // takes the sign of hue
    if (h < 0)
        h += fullTurn;
    const float s = clampUnit(saturation);
    const float v = clampUnit(value);

    const int sector = h / sectorWidth;
    const float f =
        static_cast<float>(h) / static_cast<float>(sectorWidth) - static_cast<float>(sector);

    const sf::Uint8 V = level(v * channelMax);
    const sf::Uint8 p = level(((1.0f - s) * v) * channelMax);
    const sf::Uint8 q = level(((1.0f - s * f) * v) * channelMax);
    const sf::Uint8 t = level(((1.0f - (1.0f - f) * s) * v) * channelMax);

    switch (sector) {
    case 0:
        return sf::Color(V, t, p);
    case 1:
        return sf::Color(q, V, p);
    case 2:
        return sf::Color(p, V, t);
    case 3:
        return sf::Color(p, q, V);
    case 4:
        return sf::Color(t, p, V);
    default:
        return sf::Color(V, p, q);
    }
}

int rainbowHue(double phase)
{
    return static_cast<int>(std::sin(phase) * 360.0);
}
