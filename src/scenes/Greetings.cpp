#include "Invitation.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneText.hpp"

// The greetings, white on dark blue, until the main track has played to its end.
void Invitation::drawGreetings()
{
    // Only Stopped ends the state: a longer soundtrack keeps the greetings up longer.
    if (scene <= stateGreetings && musicClock.status(music) == sf::SoundSource::Stopped)
        scene = stateInfo;

    // Kept from frame to frame: nothing on the screen changes, so nothing is laid out again, and
    // the screen is copied from the picture of its first frame.
    KeptText& heading = screenTexts[0];
    KeptText& greetings = screenTexts[1];
    heading.place(font, greetingsHeadingPlace.size, greetingsHeadingPlace.x,
                  greetingsHeadingPlace.y, greetingsHeading);
    greetings.place(font, greetingsPlace.size, greetingsPlace.x, greetingsPlace.y, greetingsText);
    stillScreen.draw(*window, clearedWith, {&heading, &greetings});
}
