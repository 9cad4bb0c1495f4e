#pragma once

// What every scene does with its texts, so that a scene file says only what is its own: which
// strings, where, in what colour. Texts keep the library's defaults (white, regular, no outline)
// unless the scene changes them, and are drawn with the default render states.

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/Vertex.hpp>
#include <SFML/System/String.hpp>

#include <cstddef>
#include <string>
#include <vector>

// A fresh text of this character size in this font, built every frame by the scene that draws it.
sf::Text sceneText(const sf::Font& font, unsigned characterSize);

// Draws a text of the show, with its font's page sampled at the nearest texel where every glyph
// lands on whole pixels, and filtered elsewhere.
void drawText(sf::RenderTarget& target, const sf::Text& text);

// Draws a whole string with its first line's top left at (x, y) on the canvas.
void drawAt(sf::RenderTarget& target, sf::Text& text, float x, float y, const sf::String& string);

// Draws one character in cell `cell` of a row of cells `pitch` canvas units apart that starts at
// x0, whatever the glyph's own width. A char goes through the default locale, a wide character
// is its own code point.
void drawInCell(sf::RenderTarget& target, sf::Text& text, const sf::String& character, float x0,
                float pitch, std::size_t cell, float y);

// True when the target shows the canvas one pixel per unit from a whole corner and the text
// stands at a whole position, unturned and unscaled: each glyph's quad then covers whole pixels.
bool onWholePixels(const sf::RenderTarget& target, const sf::Text& text);

// A text kept from frame to frame: laid out once, and again only when its string, font or size
// changes; a new place only moves it.
struct KeptText {
    // Puts the string with its first line's top left at (x, y), laid out again if it changed.
    void place(const sf::Font& font, unsigned characterSize, float x, float y,
               const sf::String& string);
    // Draws the text where it was placed.
    void draw(sf::RenderTarget& target) const;

    // The rectangle each line's ink covers, in the text's own units (empty lines have none).
    const std::vector<sf::FloatRect>& inkLines() const { return lineInk; }

    sf::Text text;
    unsigned layouts = 0;  // how often the text was laid out anew

private:
    // The glyphs' quads without the library's ring of padding around each, for draws sampled at
    // the nearest texel: the ring samples only transparent texels there, which blend to nothing,
    // and software OpenGL shades fewer pixels. In the text's fill colour (the default
    // white) at the time of the layout.
    void layOutInk();
    std::vector<sf::Vertex> ink;
    std::vector<sf::FloatRect> lineInk;
};
