#include "Invitation.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneText.hpp"

// The greetings, white on dark blue, until the main track has played to its end.
void Invitation::drawGreetings()
{
    // Only Stopped ends the state: a longer soundtrack keeps the greetings up longer.
    if (scene <= stateGreetings && musicClock.status(music) == sf::SoundSource::Stopped)
        scene = stateInfo;

    // Kept from frame to frame: nothing on the screen changes, so nothing is laid out again.
    screenTexts[0].drawAt(*window, font, greetingsHeadingPlace.size, greetingsHeadingPlace.x,
                          greetingsHeadingPlace.y, greetingsHeading);
    screenTexts[1].drawAt(*window, font, greetingsPlace.size, greetingsPlace.x, greetingsPlace.y,
                          greetingsText);
}
