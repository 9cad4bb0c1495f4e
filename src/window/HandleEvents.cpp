#include "Stage.hpp"
#include "window/WebPage.hpp"

#include <SFML/Window/Keyboard.hpp>

// Every pending event, each through all four steps. Escape is read from the keyboard itself, so
// any event that arrives while it is held quits; F repeats with the key repeat, on purpose.
void Stage::handleEvents()
{
    while (window->pollEvent(event)) {
        if (event.type == sf::Event::Closed)
            window->close();
        if (sf::Keyboard::isKeyPressed(sf::Keyboard::Escape))
            window->close();
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::F) {
            if (fullscreen)  // a fullscreen window would cover the browser
                window->close();
            // The frame loop waits for the opener; its result does not matter to the show.
            const bool opened = openWebPage();
            static_cast<void>(opened);
        }
        if (event.type == sf::Event::Resized)
            view = getLetterboxView(view, static_cast<int>(event.size.width),
                                   static_cast<int>(event.size.height));
    }
}
