#include "scenes/SceneText.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/View.hpp>

#include <algorithm>
#include <cmath>

namespace {

bool whole(float x)
{
    return std::floor(x) == x;
}

sf::FloatRect unite(const sf::FloatRect& a, const sf::FloatRect& b)
{
    const float left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    const float right = std::max(a.left + a.width, b.left + b.width);
    const float bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace

// The font's metrics are whole at every size the show draws (the font's tests check it), so each
// pixel centre of a glyph's quad falls on a texel centre.
bool onWholePixels(const sf::RenderTarget& target, const sf::Text& text)
{
    const sf::View& view = target.getView();
    const sf::IntRect viewport = target.getViewport(view);
    const sf::Vector2f corner = view.getCenter() - view.getSize() / 2.0f;
    const sf::Vector2f position = text.getPosition();
    return view.getRotation() == 0.0f && static_cast<float>(viewport.width) == view.getSize().x &&
           static_cast<float>(viewport.height) == view.getSize().y && whole(corner.x) &&
           whole(corner.y) && whole(position.x) && whole(position.y) &&
           text.getRotation() == 0.0f && text.getScale() == sf::Vector2f(1.0f, 1.0f) &&
           text.getOrigin() == sf::Vector2f();
}

// Where each pixel centre falls on a texel centre, filtering gives the texel itself, as the
// nearest texel does, and software OpenGL shades the nearest texel at a fraction of the cost:
// the page is set for each draw, and setSmooth does nothing while it stays the same. The font
// owns its pages as mutable objects and hands them out const only.
// The page of a text's font at its size, set to be sampled at the nearest texel or filtered.
void samplePage(const sf::Text& text, bool nearest)
{
    if (const sf::Font* font = text.getFont()) {
        sf::Texture& page = const_cast<sf::Texture&>(font->getTexture(text.getCharacterSize()));
        page.setSmooth(!nearest);
    }
}

void drawText(sf::RenderTarget& target, const sf::Text& text)
{
    samplePage(text, onWholePixels(target, text));
    target.draw(text, sf::RenderStates::Default);
}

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
    drawText(target, text);
}

void drawInCell(sf::RenderTarget& target, sf::Text& text, const sf::String& character, float x0,
                float pitch, std::size_t cell, float y)
{
    drawAt(target, text, x0 + pitch * static_cast<float>(cell), y, character);
}

void KeptText::place(const sf::Font& font, unsigned characterSize, float x, float y,
                     const sf::String& string)
{
    if (layouts == 0 || text.getFont() != &font || text.getCharacterSize() != characterSize ||
        text.getString() != string) {
        text.setFont(font);
        text.setCharacterSize(characterSize);
        text.setString(string);
        layOutInk();
        ++layouts;
    }
    text.setPosition(x, y);
}

void KeptText::draw(sf::RenderTarget& target) const
{
    if (!onWholePixels(target, text)) {
        drawText(target, text);
        return;
    }
    samplePage(text, true);
    sf::RenderStates states(text.getTransform());
    states.texture = &text.getFont()->getTexture(text.getCharacterSize());
    target.draw(ink.data(), ink.size(), sf::Triangles, states);
}

// As the library lays out a regular text without outline, at letter and line spacing 1.
void KeptText::layOutInk()
{
    ink.clear();
    lineInk.clear();
    const sf::Font& font = *text.getFont();
    const unsigned size = text.getCharacterSize();
    const sf::String& string = text.getString();
    const float space = font.getGlyph(U' ', size, false).advance;
    const float lineSpacing = font.getLineSpacing(size);
    const sf::Color colour = text.getFillColor();
    float x = 0.0f;
    float y = static_cast<float>(size);
    sf::Uint32 previous = 0;
    bool lineStarts = true;  // no glyph of the line yet
    for (std::size_t i = 0; i < string.getSize(); ++i) {
        const sf::Uint32 c = string[i];
        if (c == U'\r')  // skipped, as the library does
            continue;
        x += font.getKerning(previous, c, size);
        previous = c;
        if (c == U' ' || c == U'\t' || c == U'\n') {
            if (c == U' ')
                x += space;
            else if (c == U'\t')
                x += space * 4.0f;
            else {
                y += lineSpacing;
                x = 0.0f;
                lineStarts = true;
            }
            continue;
        }
        const sf::Glyph& glyph = font.getGlyph(c, size, false);
        const float left = x + glyph.bounds.left, top = y + glyph.bounds.top;
        const float right = left + glyph.bounds.width, bottom = top + glyph.bounds.height;
        const sf::IntRect& r = glyph.textureRect;
        const float u1 = static_cast<float>(r.left), v1 = static_cast<float>(r.top);
        const float u2 = static_cast<float>(r.left + r.width),
                    v2 = static_cast<float>(r.top + r.height);
        ink.push_back({{left, top}, colour, {u1, v1}});
        ink.push_back({{right, top}, colour, {u2, v1}});
        ink.push_back({{left, bottom}, colour, {u1, v2}});
        ink.push_back({{left, bottom}, colour, {u1, v2}});
        ink.push_back({{right, top}, colour, {u2, v1}});
        ink.push_back({{right, bottom}, colour, {u2, v2}});
        const sf::FloatRect glyphInk(left, top, right - left, bottom - top);
        if (lineStarts)
            lineInk.push_back(glyphInk);
        else
            lineInk.back() = unite(lineInk.back(), glyphInk);
        lineStarts = false;
        x += glyph.advance;
    }
}
