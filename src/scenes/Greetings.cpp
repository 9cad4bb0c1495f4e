#include "Invitation.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneText.hpp"

// The greetings, white on dark blue, until the main track has played to its end.
void Invitation::drawGreetings()
{
    // Only Stopped ends the state: a longer soundtrack keeps the greetings up longer.
    if (scene <= stateGreetings && musicClock.status(music) == sf::SoundSource::Stopped)
        scene = stateInfo;

    sf::Text text = sceneText(font, greetingsHeadingPlace.size);
    drawAt(*window, text, greetingsHeadingPlace.x, greetingsHeadingPlace.y, greetingsHeading);

    text.setCharacterSize(greetingsPlace.size);
    drawAt(*window, text, greetingsPlace.x, greetingsPlace.y, greetingsText);
}
