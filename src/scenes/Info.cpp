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

// The last screen: the invitation with a countdown from the calendar, redrawn every frame. The
// texts are kept from frame to frame: the information text is laid out again only when the
// countdown's phrase changes, once a second, and the screen is copied from the picture of the
// frame that last drew it while nothing changes.
void Invitation::drawInfo()
{
    KeptText& heading = screenTexts[0];
    KeptText& information = screenTexts[1];
    KeptText& credit = screenTexts[2];
    heading.place(font, infoHeadingPlace.size, infoHeadingPlace.x, infoHeadingPlace.y, infoHeading);

    const std::int64_t remaining = secondsUntil(eventTime, calendar->unixSeconds());
    // The stored text keeps its slot: the countdown goes into a fresh copy every frame.
    const std::wstring phrase = countdownPhrase(remaining, countdownWords);
    information.place(font, infoPlace.size, infoPlace.x, infoPlace.y,
                      sf::String(withCountdown(infoText, phrase)));

    credit.place(font, creditPlace.size, creditPlace.x, creditPlace.y, creditLine);
    stillScreen.draw(*window, clearedWith, {&heading, &information, &credit});
}
