/*
 * Prepares the scenes' texts and draws them, with drawInCell turning a cell number into a position
 * for drawAt.
 */
#include "scenes/SceneText.hpp"

#include <SFML/Graphics/RenderStates.hpp>

sf::Text sceneText(const sf::Font& font, unsigned characterSize)
{
    sf::Text text;
    text.setCharacterSize(characterSize);
    // SFML's text keeps only a pointer to the font, which must outlive it.
    text.setFont(font);
    return text;
}

void drawAt(sf::RenderTarget& target, sf::Text& text, float x, float y, const sf::String& string)
{
    text.setPosition(x, y);
    text.setString(string);
    target.draw(text, sf::RenderStates::Default);
}

void drawInCell(sf::RenderTarget& target, sf::Text& text, const sf::String& character, float x0,
                float pitch, std::size_t cell, float y)
{
    drawAt(target, text, x0 + pitch * static_cast<float>(cell), y, character);
}
