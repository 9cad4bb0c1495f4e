#include "Stage.hpp"

#include "window/WindowSizeHold.hpp"

#include <cstring>

namespace {

// The widest and tallest window the show draws into, and no larger than its screen. Another client
// may resize the window up to X's limit of 32767 pixels a side; software OpenGL then clears a back
// buffer of 4 GiB, past what its offsets reach, and crashes. 16384 is the largest viewport Mesa's
// renderers take.
constexpr unsigned largestWindowSide = 16384;

}  // namespace

Stage::Stage(sf::RenderWindow* window)
    : fullscreen(false), view(), title(), event(), window(window), clearColor(sf::Color::Black),
      musicBuffer(), music(), musicClock()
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

// The first drawing after a swap is where the GL takes the window's size for the frame: the hold
// lasts until the clear has taken it.
void Stage::clearWindow(const sf::Color& color)
{
    const WindowSizeHold hold(window->getSystemHandle(), largestWindowSide);
    window->clear(color);
}

void Stage::setTitle(const sf::String& newTitle)
{
    title = newTitle;
}
