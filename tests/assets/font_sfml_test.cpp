// The font as the show sees it: loaded by SFML from the embedded blob and measured at each
// character size the show draws text in.
#include "EmbeddedBlob.hpp"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ShowSize {
    unsigned size;      // character size in pixels
    float advance;      // pixels from one character to the next
    float lineSpacing;  // pixels from one line to the next
};

void PrintTo(const ShowSize& facts, std::ostream* out)
{
    *out << "character size " << facts.size;
}

// Prompt and headings 40; typed words, name and date 30; hello and greetings 20; info 18,
// credit line 14.
const ShowSize showSizes[] = {
    {14, 9, 17}, {18, 12, 22}, {20, 13, 25}, {30, 20, 37}, {40, 27, 49},
};

constexpr sf::Uint32 uncoveredCodePoint = 0x4E00;  // a CJK ideograph: drawn as the .notdef glyph

std::vector<sf::Uint32> coveredCodePoints()
{
    std::vector<sf::Uint32> codePoints;
    for (sf::Uint32 c = 0x20; c <= 0x7E; ++c)
        codePoints.push_back(c);
    for (sf::Uint32 c = 0xA0; c <= 0xFF; ++c)
        codePoints.push_back(c);
    codePoints.push_back(0x2122);
    return codePoints;
}

std::string hex(sf::Uint32 codePoint)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

bool samePixels(const sf::Image& page, const sf::IntRect& a, const sf::IntRect& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (page.getPixel(a.left + x, a.top + y) != page.getPixel(b.left + x, b.top + y))
                return false;
    return true;
}

class FontAtShowSize : public ::testing::TestWithParam<ShowSize> {
protected:
    void SetUp() override { ASSERT_TRUE(font.loadFromMemory(fontAsset.bytes, fontAsset.size)); }

    sf::Font font;
};

TEST_P(FontAtShowSize, EveryCoveredCharacterHasItsOwnGlyph)
{
    const unsigned size = GetParam().size;
    const sf::Glyph notdef = font.getGlyph(uncoveredCodePoint, size, false);
    ASSERT_GT(notdef.textureRect.width, 0) << "the .notdef glyph should be visible";
    std::vector<sf::Glyph> glyphs;
    for (sf::Uint32 c : coveredCodePoints())
        glyphs.push_back(font.getGlyph(c, size, false));
    // Copied once all glyphs are on the page; a growing page keeps every rectangle in place.
    const sf::Image page = font.getTexture(size).copyToImage();
    std::string drawnAsNotdef;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (samePixels(page, glyphs[i].textureRect, notdef.textureRect))
            drawnAsNotdef += hex(coveredCodePoints()[i]) + " ";
    EXPECT_EQ(drawnAsNotdef, "");
}

TEST_P(FontAtShowSize, EveryCharacterAdvancesTheSameAndLinesAreSpacedAsTheLayoutsExpect)
{
    const ShowSize facts = GetParam();
    EXPECT_EQ(font.getLineSpacing(facts.size), facts.lineSpacing);
    std::string wrongAdvance;
    for (sf::Uint32 c : coveredCodePoints()) {
        const float advance = font.getGlyph(c, facts.size, false).advance;
        if (advance != facts.advance)
            wrongAdvance += hex(c) + "=" + std::to_string(advance) + " ";
    }
    EXPECT_EQ(wrongAdvance, "");
}

// A line of text spans from its top (the baseline lies one character size below it) to one line
// spacing further down: nothing may stick out above a text's position or into the next line.
TEST_P(FontAtShowSize, NoGlyphLeavesItsLine)
{
    const ShowSize facts = GetParam();
    const float lineTop = -static_cast<float>(facts.size);  // relative to the baseline
    const float lineBottom = facts.lineSpacing - static_cast<float>(facts.size);
    std::string outside;
    for (sf::Uint32 c : coveredCodePoints()) {
        const sf::FloatRect bounds = font.getGlyph(c, facts.size, false).bounds;
        if (bounds.top < lineTop || bounds.top + bounds.height > lineBottom)
            outside += hex(c) + " [" + std::to_string(bounds.top) + ", " +
                       std::to_string(bounds.top + bounds.height) + "] ";
    }
    EXPECT_EQ(outside, "") << "line runs from " << lineTop << " to " << lineBottom;

    const float underline = font.getUnderlinePosition(facts.size);
    const float thickness = font.getUnderlineThickness(facts.size);
    EXPECT_GT(underline, 0.0f) << "the underline lies below the baseline";
    EXPECT_GT(thickness, 0.0f);
    EXPECT_LE(underline + thickness / 2, lineBottom);
}

// The scenes sample a glyph's page at the nearest texel where a text stands on whole pixels, which
// gives the filtered pixels only if every glyph's quad and place are whole pixels too.
TEST_P(FontAtShowSize, EveryGlyphMeasuresWholePixels)
{
    const unsigned size = GetParam().size;
    const auto whole = [](float x) { return x == static_cast<float>(static_cast<int>(x)); };
    std::string fractional;
    for (sf::Uint32 c : coveredCodePoints()) {
        const sf::Glyph glyph = font.getGlyph(c, size, false);
        const sf::FloatRect& b = glyph.bounds;
        if (!whole(b.left) || !whole(b.top) || !whole(b.width) || !whole(b.height) ||
            !whole(glyph.advance))
            fractional += hex(c) + " ";
    }
    EXPECT_EQ(fractional, "");
    EXPECT_TRUE(whole(font.getLineSpacing(size)));
    std::string kerned;  // a kerned pair would move the second glyph off the cell's advance
    for (sf::Uint32 first : coveredCodePoints())
        for (sf::Uint32 second : coveredCodePoints())
            if (!whole(font.getKerning(first, second, size)))
                kerned += hex(first) + hex(second) + " ";
    EXPECT_EQ(kerned, "");
}

// The hello line leaves out the letters whose cells lie a character size or more off the canvas:
// no glyph, with the pixel the window library pads its quad by, may reach that far sideways.
TEST_P(FontAtShowSize, NoGlyphReachesACharacterSizeBeyondItsAdvance)
{
    const ShowSize facts = GetParam();
    const float reach = static_cast<float>(facts.size);
    constexpr float quadPadding = 1.0f;
    std::string outside;
    for (sf::Uint32 c : coveredCodePoints()) {
        const sf::FloatRect bounds = font.getGlyph(c, facts.size, false).bounds;
        const float left = bounds.left - quadPadding;
        const float right = bounds.left + bounds.width + quadPadding;
        if (left <= -reach || right >= facts.advance + reach)
            outside += hex(c) + " [" + std::to_string(left) + ", " + std::to_string(right) + "] ";
    }
    EXPECT_EQ(outside, "");
}

INSTANTIATE_TEST_SUITE_P(ShowSizes, FontAtShowSize, ::testing::ValuesIn(showSizes),
                         [](const ::testing::TestParamInfo<ShowSize>& info) {
                             return "Size" + std::to_string(info.param.size);
                         });

}  // namespace
