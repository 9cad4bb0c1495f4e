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

// The base of both show objects: the window they draw into, the letterboxed view of the 800 x 600
// canvas, the timeline's state and the main soundtrack. Fields are public: the scenes and the
// entry point read and write them directly.
class Stage {
public:
    explicit Stage(sf::RenderWindow* window);

    // Opens (or keeps) the window and decodes the main soundtrack; a failed decode stops the phase.
    void init(bool fullscreen, bool keepWindow);
    // False once scene is 0, without looking at the window; otherwise whether the window is open.
    bool isRunning() const;
    // Ends a frame: show it, clear for the next one with clearColor, apply the view.
    void present();
    // Only records the title; it reaches the window when createWindow opens one.
    void setTitle(const sf::String& newTitle);

    void loadMusic();
    void createWindow(bool fullscreen, bool keepWindow);
    // The view with its viewport set so that its 4:3 canvas fills the window between bars.
    static sf::View getLetterboxView(sf::View view, int windowWidth, int windowHeight);
    void handleEvents();

    bool fullscreen;              // set by init from the viewer's answer
    sf::View view;                // 800 x 600 canvas; only the viewport changes after createWindow
    sf::String title;
    std::int32_t scene;           // timeline state: 1 to 8 while a phase runs, 0 to stop it
    sf::Event event;              // the event last taken from the window
    sf::RenderWindow* window;     // owned by the entry point
    sf::Color clearColor;         // black, dark blue from the greetings on
    sf::SoundBuffer musicBuffer;  // the decoded main soundtrack
    sf::Sound music;              // declared after its buffer so that it is destroyed first
    SoundClock musicClock;        // the music's position, also when no audio device plays it
};
