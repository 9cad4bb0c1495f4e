#pragma once

// A screen of kept texts that stands still, shown again from a picture of the frame that drew it.

#include "scenes/SceneText.hpp"

#include <SFML/Config.hpp>
#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/Vertex.hpp>
#include <SFML/Graphics/View.hpp>

#include <vector>

// Software OpenGL shades every pixel of every glyph of a screen full of text, frame after frame;
// copying pixels from a texture to the window without blending, one to one, is a plain copy of
// memory for it. So where the window shows the canvas one pixel per unit and every text stands on
// whole pixels, the frame that draws the texts is kept as a picture, and the frames after it that
// show the same texts at the same places on the same background copy the rectangles their lines'
// ink covers from it: the same pixels, since they are the pixels of that frame. Any other frame,
// and any window where the copy cannot be made, draws the texts' glyphs.
class StillScreen {
public:
    // Draws the texts, placed already, as the only drawing of a frame whose back buffer was
    // cleared with `background`.
    void draw(sf::RenderWindow& window, const sf::Color& background,
              const std::vector<const KeptText*>& texts);

    unsigned pictures = 0;  // how often a frame was kept as the picture

private:
    // What the picture shows: every text's layout and place, the background, the window's size
    // and view. The picture serves a frame only when all of these are the same.
    struct TextShown {
        const KeptText* text;
        unsigned layouts;
        sf::Vector2f place;
    };
    struct Shown {
        std::vector<TextShown> texts;
        sf::Color background;
        sf::Vector2u windowSize;
        sf::Vector2f viewCenter, viewSize;
        sf::FloatRect viewport;
        bool operator==(const Shown& other) const;
    };
    static Shown shownBy(const sf::RenderWindow& window, const sf::Color& background,
                         const std::vector<const KeptText*>& texts);
    // Whether the window and the texts allow the copy at all.
    bool canCopy(const sf::RenderWindow& window, const std::vector<const KeptText*>& texts);
    // Takes the window's back buffer, the frame just drawn, as the picture, and the rectangles
    // of the texts' lines as the parts to copy.
    void keep(sf::RenderWindow& window, const std::vector<const KeptText*>& texts);

    bool kept = false;
    Shown shown;
    sf::Texture picture;          // the frame's pixels, top row first, in the window's order
    std::vector<sf::Uint8> rows;  // the frame as read, and turned top row first
    std::vector<sf::Vertex> inkRectangles;
    sf::Shader copy;
    enum class Copier { untried, ready, unavailable } copier = Copier::untried;
};
