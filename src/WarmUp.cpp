#include "WarmUp.hpp"

#include "Invitation.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/String.hpp>

#include <string>

namespace {

// Every character size the scenes draw with: the credit line, the information text, the hello
// line and the greetings, the scenes' large letters, the headings.
constexpr unsigned characterSizes[] = {14, 18, 20, 30, 40};
constexpr sf::Uint32 firstPrintable = 0x20;
constexpr sf::Uint32 lastPrintable = 0x7e;

// Printable ASCII, which holds every narrow text and the countdown, and the wide texts' others.
sf::String everyCharacter(const Invitation& show)
{
    sf::String characters;
    for (sf::Uint32 c = firstPrintable; c <= lastPrintable; ++c)
        characters += c;
    for (const std::wstring* text : {&show.eventName, &show.infoText})
        for (const wchar_t c : *text)
            if (static_cast<sf::Uint32>(c) > lastPrintable)
                characters += static_cast<sf::Uint32>(c);
    return characters;
}

}  // namespace

void warmUp(Invitation& show)
{
    // Every glyph at every size, so that no letter is rendered for the first time mid-show.
    sf::Text text;
    text.setFont(show.font);
    text.setString(everyCharacter(show));
    for (const unsigned size : characterSizes) {
        text.setCharacterSize(size);
        show.window->draw(text, sf::RenderStates::Default);
    }

    // Every state's frame once, as the show draws it (stateStart draws nothing): the same shapes
    // and texts in the same order, which is what the renderer prepares for. Neither track has
    // started, so every clock reads 0 and no scene can start or stop one; what the scenes change
    // is put back.
    const std::int32_t scene = show.scene;
    const std::int32_t helloX = show.helloX;
    const sf::Color clearColor = show.clearColor;
    // The still screens twice: their second frame copies from the picture the first one kept.
    for (std::int32_t state = stateWordReveal; state <= stateInfo; ++state) {
        const int frames = state >= stateGreetings ? 2 : 1;
        for (int frame = 0; frame < frames; ++frame) {
            show.scene = state;
            show.runScene();
        }
    }
    show.scene = scene;
    show.helloX = helloX;
    show.clearColor = clearColor;

    // Never displayed: the show's first frame is drawn on black, as after window creation.
    show.window->clear(sf::Color::Black);
}
