#include "OffscreenShow.hpp"

#include "LineFilter.hpp"
#include "ShowSetUp.hpp"
#include "window/DisplayCheck.hpp"
#include "window/WindowDepth.hpp"

#include <SFML/System/Err.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>
#include <SFML/Window/WindowStyle.hpp>

#include <string>

namespace {

const char* const windowTitle = "quorel-capture";
// What the window library writes when it turns vertical sync off, as it does for every new
// window, on a GL without swap control: every Xvfb's, the private one's too. The capture never
// waits for a display's refresh, so the line says nothing to whoever records the show.
const char* const noSwapControlLine = "Setting vertical sync not supported\n";

// While it lives, the window library's messages without that line.
class WithoutSwapControlLine {
public:
    WithoutSwapControlLine()
        : filter(sf::err().rdbuf(),
                 [](const std::string& line) { return line == noSwapControlLine; }),
          unfiltered(sf::err().rdbuf(&filter))
    {
    }
    ~WithoutSwapControlLine()
    {
        sf::err().flush();
        sf::err().rdbuf(unfiltered);
    }
    WithoutSwapControlLine(const WithoutSwapControlLine&) = delete;
    WithoutSwapControlLine& operator=(const WithoutSwapControlLine&) = delete;

private:
    LineFilter filter;
    std::streambuf* unfiltered;
};

}  // namespace

void openHiddenWindow(sf::RenderWindow& window, unsigned width, unsigned height)
{
    const WithoutSwapControlLine quiet;
    window.create(sf::VideoMode(width, height, windowBitsPerPixel(desktopDepth())), windowTitle,
                  sf::Style::None);
    window.setVisible(false);
}

void prepareCanvas(Stage& stage, unsigned width, unsigned height)
{
    stage.window->setFramerateLimit(0);  // createWindow set the live pacing
    stage.view =
        Stage::getLetterboxView(stage.view, static_cast<int>(width), static_cast<int>(height));
    // The first frame is drawn on the back buffer createWindow left black, as in the live show.
    stage.window->setView(stage.view);
}

OffscreenShow::OffscreenShow(unsigned width, unsigned height, unsigned fps, const UnixTime& start)
    : clock(fps), calendar(clock, start), window(), show(&window)
{
    openHiddenWindow(window, width, height);
    show.introClock = SoundClock(clock, SoundClock::Mode::Driven);
    show.musicClock = SoundClock(clock, SoundClock::Mode::Driven);
    show.calendar = &calendar;
    setUpShow(show, false);  // keeps the hidden window, as a "no" at the prompt keeps the prompt's
    prepareCanvas(show, width, height);
}

void OffscreenShow::drawFrame()
{
    show.runScene();
}

void OffscreenShow::endFrame()
{
    show.present();
    sf::Event event;
    while (window.pollEvent(event)) {
    }
}
