#include "Prompt.hpp"

Prompt::Prompt(sf::RenderWindow* window)
    : Stage(window), answer(false), answered(false), font(), question("Fullscreen?"),
      yesLine("y - yes"), noLine("n - no")
{
}
