/*
 * Starts the prompt unanswered, with a font that setUpPrompt loads afterwards.
 */
#include "Prompt.hpp"

Prompt::Prompt(sf::RenderWindow* window) : Stage(window), answer(false), answered(false), font() {}
