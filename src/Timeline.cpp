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
    case stateStart:  // the first frame of the show draws nothing and starts the intro
        introClock.play(intro);
        scene = stateWordReveal;
        break;
    case stateWordReveal:
        drawWordReveal();
        break;
    case stateRefusalWords:
        drawRefusalWords();
        drawWordReveal();
        break;
    case stateEventTitle:
        drawEventTitle();
        break;
    case stateHelloText:
        drawHelloText();
        drawEventTitle();
        break;
    case stateRasterBars:
        drawRasterBars();
        drawHelloText();
        drawEventTitle();
        break;
    case stateGreetings:
        drawGreetings();
        break;
    case stateInfo:
        drawInfo();
        break;
    default:  // stateStopped ends the show loop; nothing else occurs
        break;
    }
}
