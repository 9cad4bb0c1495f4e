#include "EmbeddedBlob.hpp"
#include "ShowConstants.hpp"
#include "Stage.hpp"
#include "window/CoverWatch.hpp"
#include "window/DisplayCheck.hpp"
#include "window/WindowDepth.hpp"
#include "window/WindowPlacement.hpp"
#include "window/WindowSizeGuard.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/ContextSettings.hpp>
#include <SFML/Window/VideoMode.hpp>
#include <SFML/Window/WindowStyle.hpp>

#include <cstddef>
#include <iostream>

namespace {

constexpr unsigned windowWidth = canvasWidth;  // pixels of the windowed form: one per unit
constexpr unsigned windowHeight = canvasHeight;
constexpr unsigned preferredBitsPerPixel = 32;
constexpr unsigned framesPerSecond = 60;  // the only pacing of the frame loops
// The widest and tallest window the show draws into, and no larger than its screen: 16384 is the
// largest viewport Mesa's renderers take.
constexpr unsigned largestWindowSide = 16384;

const char* const noDesktopSize =
    "quorel-invitation: the X display reports no desktop size (no RandR extension); "
    "the show runs in a window instead of fullscreen";

}  // namespace

unsigned windowBitsPerPixel(unsigned desktopDepth)
{
    if (desktopDepth == 0 || desktopDepth == 24 || desktopDepth == 32)
        return preferredBitsPerPixel;
    return desktopDepth;
}

void Stage::createWindow(bool fullscreenWanted, bool keepWindow)
{
    view.setSize(canvasWidth, canvasHeight);
    view.setCenter(view.getSize() / 2.0f);

    // A kept window also keeps its viewport: a reused prompt window is letterboxed on its first
    // resize.
    if (!keepWindow) {
        const sf::VideoMode desktop =
            fullscreenWanted ? sf::VideoMode::getDesktopMode() : sf::VideoMode();
        // Without RandR the window library knows no desktop size, and a 0 x 0 fullscreen window
        // crashes it: the show runs windowed, and F no longer closes its window.
        if (fullscreenWanted && (desktop.width == 0 || desktop.height == 0)) {
            std::cerr << noDesktopSize << std::endl;
            fullscreenWanted = false;
            fullscreen = false;
        }
        const CoverWatch watch(title.toAnsiString());  // the window library waits until it is seen
        if (fullscreenWanted) {
            window->create(sf::VideoMode(desktop.width, desktop.height, desktop.bitsPerPixel),
                           title, sf::Style::Fullscreen, sf::ContextSettings());
            view = getLetterboxView(view, static_cast<int>(desktop.width),
                                    static_cast<int>(desktop.height));
        } else {
            window->create(
                sf::VideoMode(windowWidth, windowHeight, windowBitsPerPixel(desktopDepth())), title,
                sf::Style::Default, sf::ContextSettings());
            placeWithinScreen(window->getSystemHandle());
            view = getLetterboxView(view, static_cast<int>(windowWidth),
                                    static_cast<int>(windowHeight));
        }
    }
    guardWindowSize(window->getSystemHandle(), largestWindowSide);

    sf::Image icon;
    icon.loadFromMemory(logoAsset.bytes, static_cast<std::size_t>(logoAsset.size));
    if (icon.getSize().x > 0 &&
        icon.getSize().y > 0)  // an undecodable logo leaves the default icon
        window->setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
    window->setFramerateLimit(framesPerSecond);

    // One black frame, and the back buffer black again: the show's first frame is drawn without
    // a clear of its own.
    clearWindow(sf::Color::Black);
    window->setView(view);
    window->display();
    clearWindow(sf::Color::Black);
}
