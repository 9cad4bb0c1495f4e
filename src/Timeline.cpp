#include "Invitation.hpp"

// The music is the show's only clock: single precision, as the playing offset comes.
double Invitation::beats() const
{
    constexpr float secondsPerMinute = 60.0f;
    const float seconds = musicClock.playingOffset(music).asSeconds();
    const float tempo = static_cast<float>(bpm);
    return tempo * seconds / secondsPerMinute;
}

// The state table. Each scene tests its own end and writes the next state; the ones listed after
// it still run in the same frame, and the new state's list is drawn from the next frame on.
void Invitation::runScene()
{
    switch (scene) {
    case 1:  // the first frame of the show draws nothing and starts the intro
        introClock.play(intro);
        scene = 2;
        break;
    case 2:
        drawWordReveal();
        break;
    case 3:
        drawRefusalWords();
        drawWordReveal();
        break;
    case 4:
        drawEventTitle();
        break;
    case 5:
        drawHelloText();
        drawEventTitle();
        break;
    case 6:
        drawRasterBars();
        drawHelloText();
        drawEventTitle();
        break;
    case 7:
        drawGreetings();
        break;
    case 8:
        drawInfo();
        break;
    default:  // 0 stops the show loop; nothing else occurs
        break;
    }
}
