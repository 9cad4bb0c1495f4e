#include "Invitation.hpp"
#include "ShowTiming.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double beatsPerBar = 4.0;
// Bars 0 to 3 of the main track, one word each, up to the title's beat.
constexpr unsigned lastRefusalBar = static_cast<unsigned>(titleFromBeat / beatsPerBar) - 1;
constexpr double blankFrom = 3.5;  // beats into the bar: its last half beat is blank

}  // namespace

unsigned refusalBar(double beats)
{
    return static_cast<unsigned>(beats * 0.25);
}

// Even bars gain a letter on each beat; odd bars start a beat late and gain one each half beat.
int refusalCount(unsigned bar, double beats)
{
    if (bar % 2 == 0)
        return static_cast<int>(beats) % 4 + 1;
    return static_cast<int>(2.0 * beats) % 8 - 1;
}

bool refusalBlank(double beats)
{
    return std::fmod(beats, beatsPerBar) > blankFrom;
}

// Four ways of saying no, one per bar of the main track, typed on its beats.
void Invitation::drawRefusalWords()
{
    const unsigned bar = refusalBar(beats());
    if (bar > lastRefusalBar) {  // the fourth bar is over: the title takes the stage
        scene = stateEventTitle;
        return;
    }

    sf::Text text = sceneText(font, refusalPlace.size);  // never coloured: opaque white

    if (refusalBlank(beats()))
        return;

    const std::string& word = refusalWords[bar];
    const float y = refusalPlace.y + refusalRowStep * static_cast<float>(bar);
    // The letter count is read afresh before every letter, from the beat clock of that moment: the
    // track plays on while the frame is drawn, so a letter whose beat falls mid-frame already
    // shows in it. The bar stays the one read at the top, as does the word.
    for (std::size_t i = 0;; ++i) {
        const int shown = std::min(refusalCount(bar, beats()), static_cast<int>(word.size()));
        if (shown <= static_cast<int>(i))
            break;
        drawInCell(*window, text, word[i], refusalPlace.x, refusalPlace.pitch, i, y);
    }
}
