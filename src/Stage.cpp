#include "Stage.hpp"

#include "window/WindowSizeGuard.hpp"

#include <cstring>

Stage::Stage(sf::RenderWindow* window)
    : fullscreen(false), view(), title(), event(), window(window), clearColor(sf::Color::Black),
      clearedWith(sf::Color::Black), musicBuffer(), music(), musicClock()
{
    std::memset(&event, 0, sizeof event);
    scene = stateStart;
}

void Stage::init(bool fullscreenWanted, bool keepWindow)
{
    fullscreen = fullscreenWanted;
    createWindow(fullscreen, keepWindow);
    loadMusic();
}

bool Stage::isRunning() const
{
    if (scene == stateStopped)
        return false;
    return window->isOpen();
}

void Stage::present()
{
    // The clear prepares the next frame: a clearColor changed while drawing shows a frame later.
    window->display();
    clearWindow(clearColor);
    window->setView(view);
}

// The first drawing after a swap is where the GL takes the window's size for the frame: the sizes
// other clients asked for are made before it, within the screen.
void Stage::clearWindow(const sf::Color& color)
{
    serveResizeRequests(window->getSystemHandle());
    window->clear(color);
    clearedWith = color;
}

void Stage::setTitle(const sf::String& newTitle)
{
    title = newTitle;
}
