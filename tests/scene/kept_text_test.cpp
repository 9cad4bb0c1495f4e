// A text kept from frame to frame is laid out again only when what it shows changes.
#include "AssetLoading.hpp"
#include "scenes/SceneText.hpp"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTexture.hpp>

#include <gtest/gtest.h>

namespace {

TEST(KeptText, IsLaidOutAgainOnlyWhenItsStringFontOrSizeChanges)
{
    sf::Font font;
    loadFont(font);
    sf::Font otherFont;
    loadFont(otherFont);
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(800, 600));
    KeptText kept;

    struct Frame {
        const sf::Font* font;
        unsigned size;
        float x, y;
        const char* string;
        unsigned layouts;  // after this frame
    };
    const Frame frames[] = {
        {&font, 18, 50.0f, 200.0f, "that's in 2 seconds!", 1},
        {&font, 18, 50.0f, 200.0f, "that's in 2 seconds!", 1},  // the same frame again
        {&font, 18, 70.0f, 210.0f, "that's in 2 seconds!", 1},  // only moved
        {&font, 18, 70.0f, 210.0f, "that's in 1 seconds!", 2},
        {&font, 14, 70.0f, 210.0f, "that's in 1 seconds!", 3},
        {&otherFont, 14, 70.0f, 210.0f, "that's in 1 seconds!", 4},
        {&otherFont, 14, 70.0f, 210.0f, "that's in 1 seconds!", 4},
    };
    for (const Frame& frame : frames) {
        kept.place(*frame.font, frame.size, frame.x, frame.y, frame.string);
        kept.draw(target);
        EXPECT_EQ(kept.layouts, frame.layouts) << frame.string << " at size " << frame.size;
        EXPECT_EQ(kept.text.getString(), sf::String(frame.string));
        EXPECT_EQ(kept.text.getCharacterSize(), frame.size);
        EXPECT_EQ(kept.text.getFont(), frame.font);
        EXPECT_EQ(kept.text.getPosition(), sf::Vector2f(frame.x, frame.y));
    }
}

}  // namespace
