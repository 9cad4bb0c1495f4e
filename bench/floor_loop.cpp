// The floor of the live benchmark: what any SFML program showing this window and playing these
// tracks spends, with nothing drawn. The same 800 x 600 window, title and frame limit as the
// show's windowed form; a key other than Escape answers it as the prompt is answered, which
// starts the intro; at 4.0 seconds of the intro the main track takes over, as in the show.
// Escape or closing the window ends it.
#include "EmbeddedBlob.hpp"
#include "ShowConstants.hpp"
#include "ShowTiming.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr unsigned framesPerSecond = 60;

bool decode(sf::SoundBuffer& buffer, const EmbeddedBlob& asset)
{
    return buffer.loadFromMemory(asset.bytes, static_cast<std::size_t>(asset.size));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") != 0) {
            std::cerr << "floor_loop: takes no arguments (see --help)\n";
            return 2;
        }
        std::cout << "usage: floor_loop\n"
                     "An empty frame loop beside the show's window and tracks, for "
                     "bench/live_cost.py.\n";
        return 0;
    }
    sf::SoundBuffer introBuffer, musicBuffer;
    if (!decode(introBuffer, introAsset) || !decode(musicBuffer, musicAsset)) {
        std::cerr << "floor_loop: the embedded tracks do not decode\n";
        return 1;
    }
    sf::Sound intro(introBuffer), music(musicBuffer);

    sf::RenderWindow window(sf::VideoMode(canvasWidth, canvasHeight, 32), std::string(windowTitle),
                            sf::Style::Default);
    window.setFramerateLimit(framesPerSecond);
    bool answered = false, handedOver = false;
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            const bool escape =
                event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape;
            if (event.type == sf::Event::Closed || escape) {
                window.close();
            } else if (event.type == sf::Event::KeyPressed && !answered) {
                answered = true;
                intro.play();
            }
        }
        if (answered && !handedOver && intro.getPlayingOffset().asSeconds() >= handoverSeconds) {
            handedOver = true;
            intro.stop();
            music.play();
        }
        window.display();
        window.clear();
    }
    return 0;
}
