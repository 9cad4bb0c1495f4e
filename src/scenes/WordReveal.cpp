#include "Invitation.hpp"
#include "ShowTiming.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"

#include <algorithm>

namespace {

constexpr float answerFrom = 1.5f;  // seconds of the intro: the answer joins the word
constexpr float fadeStart = 3.0f;   // seconds of the intro: the word starts to fade
constexpr int lastSixteenth = 15;
// Letters shown on each sixteenth note of the intro's first four beats.
constexpr int revealTable[lastSixteenth + 1] = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8};
constexpr int answerRestY = static_cast<int>(answerPlace.y);  // until the main track plays
constexpr double riseStep = 300.0;                            // canvas units per ten beats

}  // namespace

int revealedLetters(float introSeconds, std::size_t wordLength)
{
    int sixteenth = static_cast<int>(introSeconds * 4.0f * introTempo / 60.0f);
    if (sixteenth > lastSixteenth)
        sixteenth = lastSixteenth;
    return std::min(revealTable[sixteenth], static_cast<int>(wordLength));
}

std::uint8_t fadeAlpha(float introSeconds)
{
    return static_cast<std::uint8_t>(
        std::max(0, static_cast<int>(255.0f * (handoverSeconds - introSeconds))));
}

int answerY(double beats)
{
    return answerRestY - std::max(0, static_cast<int>(beats / 10.0 * riseStep));
}

// The question word typed on the intro's sixteenth notes, then the answer; hands the show over
// from the intro to the main track. Each test reads the intro's position afresh.
void Invitation::drawWordReveal()
{
    const auto introSeconds = [this] { return introClock.playingOffset(intro).asSeconds(); };

    if (scene <= stateWordReveal && introSeconds() >= handoverSeconds) {
        scene = stateRefusalWords;
        introClock.stop(intro);  // stop first, so the two tracks never sound together
        musicClock.play(music);
    }

    sf::Text text = sceneText(font, questionPlace.size);

    if (scene <= stateWordReveal) {
        for (std::size_t i = 0;; ++i) {
            const int shown = revealedLetters(introSeconds(), questionWord.size());
            if (shown <= static_cast<int>(i))
                break;
            const float t = introSeconds();
            text.setFillColor(t >= fadeStart ? sf::Color(255, 255, 255, fadeAlpha(t))
                                             : sf::Color::White);
            drawInCell(*window, text, questionWord[i], questionPlace.x, questionPlace.pitch, i,
                       questionPlace.y);
        }
        if (scene <= stateWordReveal && introSeconds() < answerFrom)
            return;
    }

    text.setFillColor(sf::Color::White);  // the letters may have left a faded colour behind
    const int y = (scene <= stateWordReveal && introSeconds() < handoverSeconds) ? answerRestY
                                                                                 : answerY(beats());
    drawAt(*window, text, answerPlace.x, static_cast<float>(y),
           beats() > 0.0 ? yesQuestion : yesAnswer);
}
