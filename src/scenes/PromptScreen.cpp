#include "Prompt.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneText.hpp"

// The question and its answers; the keys are read by the entry point.
void Prompt::draw()
{
    sf::Text text = sceneText(font, promptQuestionPlace.size);  // the answers' size too
    drawAt(*window, text, promptQuestionPlace.x, promptQuestionPlace.y, question);
    drawAt(*window, text, promptYesPlace.x, promptYesPlace.y, yesLine);
    drawAt(*window, text, promptNoPlace.x, promptNoPlace.y, noLine);
}
