#pragma once

#include "Stage.hpp"

#include <SFML/Graphics/Font.hpp>

#include <string>

// The show object of the prompt phase: asks whether the show is to run in fullscreen. Its
// constructor, with the prompt's texts, is in Prompt.cpp (their places in
// scenes/SceneLayout.hpp), draw in scenes/PromptScreen.cpp, handleEvent beside the show's
// keys in window/HandleEvents.cpp, its set-up in ShowSetUp.cpp.
class Prompt : public Stage {
public:
    explicit Prompt(sf::RenderWindow* window);

    // The question and its two answers, white on black, the same in every frame.
    void draw();
    // The prompt's keys for the one event in `event`: closing or Escape closes the window, N
    // answers no and keeps it open, Y and Z answer yes and close it for the fullscreen window.
    void handleEvent();

    bool answer;    // true: fullscreen
    bool answered;  // true once Y, Z or N was pressed
    sf::Font font;
    std::string question;
    std::string yesLine;  // the keys of the two answers
    std::string noLine;
};
