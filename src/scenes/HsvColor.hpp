#pragma once

#include <SFML/Graphics/Color.hpp>

// Hue in whole degrees (any value, wrapped), saturation and value clamped to 0..1, to an opaque
// colour. Single precision; every channel is truncated, never rounded.
sf::Color hsvColor(int hue, float saturation, float value);

// The hue of a rainbow position: trunc(sin(phase) x 360) degrees, negative for half the phases.
int rainbowHue(double phase);
