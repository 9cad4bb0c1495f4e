#pragma once

#include "Invitation.hpp"
#include "ShowConstants.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include <cstdint>
#include <string>

// A show set up by setUpShow, as after a "no" at the prompt (the open hidden window kept), unpaced
// unless asked, letterboxed for the window's size.
struct ShowOnWindow {
    explicit ShowOnWindow(unsigned width = canvasWidth, unsigned height = canvasHeight,
                          bool paced = false);

    // Starts a track through its clock and parks it, paused, a hair after the start of one of
    // its sample frames.
    static void seekSample(SoundClock& clock, sf::Sound& sound, std::uint64_t sample);
    // One frame as the show loop draws it, read back before display.
    sf::Image drawFrame();
    // The window's back buffer as it stands.
    sf::Image grabFrame();

    sf::RenderWindow window;
    Invitation show;
};

constexpr unsigned sampleRate = 44100;  // both tracks

// Pixels of the rectangle that differ from the background.
int inkIn(const sf::Image& frame, sf::IntRect area, sf::Color background = sf::Color::Black);
// Whether any pixel of the rectangle has exactly this colour.
bool hasColour(const sf::Image& frame, sf::IntRect area, sf::Color colour);
// The brightest channel value found in the rectangle.
int brightestIn(const sf::Image& frame, sf::IntRect area);
// Saves a frame as NAME.png beside the scene tests' build files, for a failed check.
std::string saveFailedFrame(const sf::Image& frame, const std::string& name);
