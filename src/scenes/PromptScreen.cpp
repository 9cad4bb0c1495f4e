#include "Prompt.hpp"
#include "scenes/SceneText.hpp"

namespace {

constexpr unsigned textSize = 40;
struct PromptLine {
    const char* text;
    float x, y;  // canvas units
};
constexpr PromptLine promptLines[] = {
    {"Fullscreen?", 250.0f, 100.0f},
    {"y - yes", 300.0f, 300.0f},
    {"n - no", 300.0f, 350.0f},
};

}  // namespace

// The question and its answers; the keys are read by the entry point.
void Prompt::draw()
{
    sf::Text text = sceneText(font, textSize);
    for (const PromptLine& line : promptLines)
        drawAt(*window, text, line.x, line.y, line.text);
}
