#pragma once

#include <SFML/Window/WindowHandle.hpp>

// Moves a newly opened window to the middle of its screen where no window manager places it and
// the window library's own position leaves part of it off the screen: with no manager, the
// library centres its windows on a square of the screen's width, so that on a wide screen the
// bottom of the window lies below the screen's. A position that fits is kept, and so is every
// position a window manager chose.
void placeWithinScreen(sf::WindowHandle window);
