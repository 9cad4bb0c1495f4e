#include "EmbeddedBlob.hpp"
#include "Stage.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/ContextSettings.hpp>
#include <SFML/Window/VideoMode.hpp>
#include <SFML/Window/WindowStyle.hpp>

#include <cstddef>

namespace {

constexpr float canvasWidth = 800.0f;    // canvas units; every scene draws on this canvas
constexpr float canvasHeight = 600.0f;
constexpr unsigned windowWidth = 800;    // pixels of the windowed form
constexpr unsigned windowHeight = 600;
constexpr unsigned windowBitsPerPixel = 32;
constexpr unsigned framesPerSecond = 60;  // the only pacing of the frame loops

}  // namespace

void Stage::createWindow(bool fullscreenWanted, bool keepWindow)
{
    view.setSize(canvasWidth, canvasHeight);
    view.setCenter(view.getSize() / 2.0f);

    // A kept window also keeps its viewport: a reused prompt window is letterboxed on its first resize.
    if (!keepWindow) {
        if (fullscreenWanted) {
            const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
            window->create(sf::VideoMode(desktop.width, desktop.height, desktop.bitsPerPixel), title,
                           sf::Style::Fullscreen, sf::ContextSettings());
            view = getLetterboxView(view, static_cast<int>(desktop.width),
                                    static_cast<int>(desktop.height));
        } else {
            window->create(sf::VideoMode(windowWidth, windowHeight, windowBitsPerPixel), title,
                           sf::Style::Default, sf::ContextSettings());
            view = getLetterboxView(view, static_cast<int>(windowWidth), static_cast<int>(windowHeight));
        }
    }

    sf::Image icon;
    icon.loadFromMemory(logoAsset.bytes, static_cast<std::size_t>(logoAsset.size));
    if (icon.getSize().x > 0 && icon.getSize().y > 0)  // an undecodable logo leaves the default icon
        window->setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
    window->setFramerateLimit(framesPerSecond);

    // One black frame; the show's first frame is drawn on it without a clear of its own.
    window->clear(sf::Color(0, 0, 0, 255));
    window->setView(view);
    window->display();
}
