#include "Prompt.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Text.hpp>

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
    sf::Text text;
    text.setCharacterSize(textSize);
    text.setFont(font);
    for (const PromptLine& line : promptLines) {
        text.setPosition(line.x, line.y);
        text.setString(line.text);
        window->draw(text, sf::RenderStates::Default);
    }
}
