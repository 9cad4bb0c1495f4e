#include "Prompt.hpp"
#include "Stage.hpp"
#include "window/WebPage.hpp"

#include <SFML/Window/Keyboard.hpp>

// Escape is read from the keyboard on every event, before the answer keys; N keeps the window
// open for the show, Y and Z close it to reopen it in fullscreen.
void Prompt::handleEvent()
{
    if (event.type == sf::Event::Closed)
        window->close();
    if (sf::Keyboard::isKeyPressed(sf::Keyboard::Escape))
        window->close();
    if (event.type != sf::Event::KeyPressed)
        return;
    switch (event.key.code) {
    case sf::Keyboard::Y:
    case sf::Keyboard::Z:  // Z: the key in Y's place on German keyboards
        answer = true;
        answered = true;
        window->close();
        scene = stateStopped;
        break;
    case sf::Keyboard::N:
        answer = false;
        answered = true;
        scene = stateStopped;
        break;
    default:
        break;
    }
}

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
