#pragma once

#include "SoundClock.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/System/String.hpp>
#include <SFML/Window/Event.hpp>

#include <cstdint>

// The values of `scene`, the timeline's state. Both phases run while it is not stateStopped; the
// prompt stays in stateStart until it is answered, the show walks through the others in order.
enum TimelineState : std::int32_t {
    stateStopped = 0,       // ends the phase's frame loop: the prompt answered, a track undecoded
    stateStart = 1,         // the show's first frame: draws nothing, starts the intro
    stateWordReveal = 2,    // the question word typed on the intro
    stateRefusalWords = 3,  // the refusal words on the main track's bars, over the word reveal
    stateEventTitle = 4,    // the event's name and date
    stateHelloText = 5,     // the hello line crawls in under the title
    stateRasterBars = 6,    // the raster bars join in, the hello line glitches
    stateGreetings = 7,     // the greetings on dark blue, until the main track ends
    stateInfo = 8,          // the information screen and its countdown, until the viewer quits
};

// The base of both show objects: the window they draw into, the letterboxed view of the 800 x 600
// canvas, the timeline's state and the main soundtrack. Fields are public: the scenes and the
// entry point read and write them directly.
//
// Where the operations live: the constructor, init, isRunning, present, clearWindow and setTitle
// in Stage.cpp; loadMusic in AssetLoading.cpp; createWindow in window/CreateWindow.cpp;
// getLetterboxView in window/LetterboxView.cpp; handleEvents in window/HandleEvents.cpp.
class Stage {
public:
    explicit Stage(sf::RenderWindow* window);

    // Opens (or keeps) the window and decodes the main soundtrack; a failed decode stops the phase.
    void init(bool fullscreen, bool keepWindow);
    // False once scene is stateStopped, without looking at the window; else whether it is open.
    bool isRunning() const;
    // Ends a frame: show it, clear for the next one with clearColor, apply the view.
    void present();
    // Clears the back buffer, after giving the window the sizes other clients asked for.
    void clearWindow(const sf::Color& color);
    // Only records the title; it reaches the window when createWindow opens one.
    void setTitle(const sf::String& newTitle);

    void loadMusic();
    void createWindow(bool fullscreen, bool keepWindow);
    // The view with its viewport set so that its 4:3 canvas fills the window between bars.
    static sf::View getLetterboxView(sf::View view, int windowWidth, int windowHeight);
    void handleEvents();

    bool fullscreen;  // set by init from the viewer's answer
    sf::View view;    // 800 x 600 canvas; only the viewport changes after createWindow
    sf::String title;
    std::int32_t scene;           // a TimelineState: 1 to 8 while a phase runs, 0 to stop it
    sf::Event event;              // the event last taken from the window
    sf::RenderWindow* window;     // owned by the entry point
    sf::Color clearColor;         // black, dark blue from the greetings on
    sf::Color clearedWith;        // what the back buffer was last cleared with: the frame's ground
    sf::SoundBuffer musicBuffer;  // the decoded main soundtrack
    sf::Sound music;              // declared after its buffer so that it is destroyed first
    SoundClock musicClock;        // the music's position, also when no audio device plays it
};
