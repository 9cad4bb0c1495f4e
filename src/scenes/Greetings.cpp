#include "Invitation.hpp"
#include "scenes/SceneText.hpp"

namespace {

constexpr unsigned headingSize = 40;
constexpr float headingX = 250.0f;
constexpr float headingY = 100.0f;
constexpr unsigned blockSize = 20;
constexpr float blockX = 50.0f;
constexpr float blockY = 200.0f;

}  // namespace

// The greetings, white on dark blue, until the main track has played to its end.
void Invitation::drawGreetings()
{
    // Only Stopped ends the state: a longer soundtrack keeps the greetings up longer.
    if (scene <= stateGreetings && musicClock.status(music) == sf::SoundSource::Stopped)
        scene = stateInfo;

    sf::Text text = sceneText(font, headingSize);
    drawAt(*window, text, headingX, headingY, "GREETINGS");

    text.setCharacterSize(blockSize);
    drawAt(*window, text, blockX, blockY, greetingsText);
}
