#include "Invitation.hpp"
#include "ShowTiming.hpp"
#include "scenes/HsvColor.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"

#include <algorithm>

namespace {

// The first letter shows on the title's first beat.
constexpr int nameBeatOffset = static_cast<int>(titleFromBeat) - 1;
constexpr double fixedRainbowFrom = 24.0;   // beats: the name freezes in a rainbow
constexpr double movingRainbowFrom = 28.0;  // beats: the rainbow moves with the beat
constexpr double dateFrom = 32.0;           // beats: the date starts, two characters per beat
constexpr double dateHuePosition = 7.0;     // the date's colours run on from name position 7

}  // namespace

int nameLetters(double beats, std::size_t nameLength)
{
    return std::min(static_cast<int>(beats) - nameBeatOffset, static_cast<int>(nameLength));
}

int dateLetters(double beats, std::size_t dateLength)
{
    return std::min(static_cast<int>((beats - dateFrom) * 2.0) + 1, static_cast<int>(dateLength));
}

std::optional<int> nameHue(std::size_t i, double beats)
{
    const double position = static_cast<double>(i) / 10.0;
    if (beats >= movingRainbowFrom)
        return rainbowHue(position + beats);
    if (beats >= fixedRainbowFrom)
        return rainbowHue(position);
    return std::nullopt;
}

int dateHue(std::size_t j, double beats)
{
    return rainbowHue((static_cast<double>(j) + dateHuePosition) / 10.0 + beats);
}

// The event's name, one letter per beat, white and then in rainbows; then its date, two
// characters per beat, in a moving rainbow. Always drawn last, above the other scenes.
void Invitation::drawEventTitle()
{
    if (scene <= stateEventTitle && beats() >= helloFromBeat)
        scene = stateHelloText;

    sf::Text text = sceneText(font, namePlace.size);  // the date's size too

    // The letter count is read afresh before every letter, from the beat clock of that moment: the
    // track plays on while the frame is drawn, so a letter whose beat falls mid-frame already
    // shows in it, as does the date's next character below.
    for (std::size_t i = 0;; ++i) {
        if (nameLetters(beats(), eventName.size()) <= static_cast<int>(i))
            break;
        // While the name is white its colour is left as it is: the text's default white.
        if (const std::optional<int> hue = nameHue(i, beats()))
            text.setFillColor(hsvColor(*hue, 1.0f, 1.0f));
        drawInCell(*window, text, eventName[i], namePlace.x, namePlace.pitch, i, namePlace.y);
    }

    if (beats() < dateFrom)
        return;
    for (std::size_t j = 0;; ++j) {
        if (dateLetters(beats(), eventDate.size()) <= static_cast<int>(j))
            break;
        text.setFillColor(hsvColor(dateHue(j, beats()), 1.0f, 1.0f));
        drawInCell(*window, text, eventDate[j], datePlace.x, datePlace.pitch, j, datePlace.y);
    }
}
