#include "Stage.hpp"

#include <cstring>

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
    window->clear(clearColor);
    window->setView(view);
}

void Stage::setTitle(const sf::String& newTitle)
{
    title = newTitle;
}
