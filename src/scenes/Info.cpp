#include "Invitation.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Text.hpp>

#include <sstream>

std::int64_t secondsUntil(std::int64_t eventTime, std::int64_t nowSeconds)
{
    return eventTime - nowSeconds;
}

std::wstring countdownPhrase(std::int64_t remaining, const CountdownWords& words)
{
    std::wostringstream phrase;
    if (remaining > 0)
        phrase << words.before << remaining << words.after;
    else
        phrase << words.past;
    return phrase.str();
}

std::wstring withCountdown(std::wstring text, const std::wstring& phrase)
{
    const std::wstring::size_type slot = text.find(L"%s");
    if (slot != std::wstring::npos)
        text.replace(slot, 2, phrase);
    return text;
}

// The last screen: the invitation with a countdown from the calendar, redrawn every frame.
void Invitation::drawInfo()
{
    sf::Text text = sceneText(font, infoHeadingPlace.size);
    drawAt(*window, text, infoHeadingPlace.x, infoHeadingPlace.y, infoHeading);

    text.setCharacterSize(infoPlace.size);
    text.setPosition(infoPlace.x, infoPlace.y);
    const std::int64_t remaining = secondsUntil(eventTime, calendar->unixSeconds());
    // The stored text keeps its slot: the countdown goes into a fresh copy every frame.
    text.setString(sf::String(withCountdown(infoText, countdownPhrase(remaining, countdownWords))));
    window->draw(text, sf::RenderStates::Default);

    text.setCharacterSize(creditPlace.size);
    drawAt(*window, text, creditPlace.x, creditPlace.y, creditLine);
}
