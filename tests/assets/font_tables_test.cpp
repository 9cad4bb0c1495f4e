// The font file itself: the metrics in its tables and the shape of its outlines, read through
// FreeType, the font engine under SFML, in the font's own units.
#include "EmbeddedBlob.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The embedded font opened from memory, as the show opens it.
class FontTables : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        ASSERT_EQ(FT_New_Memory_Face(library, fontAsset.bytes, static_cast<FT_Long>(fontAsset.size),
                                     0, &face),
                  0);
    }
    void TearDown() override
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    template <typename Table>
    const Table* table(FT_Sfnt_Tag tag) const
    {
        return static_cast<const Table*>(FT_Get_Sfnt_Table(face, tag));
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

TEST_F(FontTables, MetricsAreThoseTheLayoutsRelyOn)
{
    const auto* head = table<TT_Header>(FT_SFNT_HEAD);
    const auto* hhea = table<TT_HoriHeader>(FT_SFNT_HHEA);
    const auto* os2 = table<TT_OS2>(FT_SFNT_OS2);
    const auto* post = table<TT_Postscript>(FT_SFNT_POST);
    ASSERT_TRUE(head && hhea && os2 && post);
    struct Field {
        const char* name;
        long value, expected;
    };
    const Field fields[] = {
        {"head unitsPerEm", head->Units_Per_EM, 900},
        {"hhea ascender", hhea->Ascender, 910},
        {"hhea descender", hhea->Descender, -199},
        {"hhea lineGap", hhea->Line_Gap, 0},
        {"OS/2 panose proportion (monospaced)", os2->panose[3], 9},
        {"OS/2 sTypoAscender", os2->sTypoAscender, 910},
        {"OS/2 sTypoDescender", os2->sTypoDescender, -199},
        {"OS/2 sTypoLineGap", os2->sTypoLineGap, 0},
        {"OS/2 usWinAscent", os2->usWinAscent, 910},
        {"OS/2 usWinDescent", os2->usWinDescent, 199},
        {"post isFixedPitch", static_cast<long>(post->isFixedPitch), 1},
    };
    for (const Field& field : fields)
        EXPECT_EQ(field.value, field.expected) << field.name;
    EXPECT_LT(post->underlinePosition, 0) << "underline position below the baseline";
    EXPECT_GT(post->underlineThickness, 0) << "underline thickness";
}

// The font carries its own licence: its holders, the licence's notice and where to read it,
// and no Reserved Font Name, in the Macintosh (1) and Windows (3) records alike.
TEST_F(FontTables, NameTableCarriesTheOpenFontLicence)
{
    std::map<std::pair<FT_UShort, FT_UShort>, std::string> names;  // (platform, name id) -> text
    for (FT_UInt index = 0; index < FT_Get_Sfnt_Name_Count(face); ++index) {
        FT_SfntName name;
        ASSERT_EQ(FT_Get_Sfnt_Name(face, index, &name), 0);
        std::string text;
        // Windows records are UTF-16BE; every text here is ASCII, so the low bytes suffice.
        const bool wide = name.platform_id == TT_PLATFORM_MICROSOFT;
        for (FT_UInt at = wide ? 1 : 0; at < name.string_len; at += wide ? 2 : 1)
            text += static_cast<char>(name.string[at]);
        names[{name.platform_id, name.name_id}] = text;
    }
    for (FT_UShort platform :
         {FT_UShort{TT_PLATFORM_MACINTOSH}, FT_UShort{TT_PLATFORM_MICROSOFT}}) {
        const auto text = [&](FT_UShort id) { return names[{platform, id}]; };
        EXPECT_NE(text(TT_NAME_ID_COPYRIGHT).find("Tesselmop, Brassfig, Ulvo"), std::string::npos)
            << "platform " << platform << ": " << text(TT_NAME_ID_COPYRIGHT);
        EXPECT_NE(text(TT_NAME_ID_LICENSE).find("SIL Open Font License, Version 1.1"),
                  std::string::npos)
            << "platform " << platform << ": " << text(TT_NAME_ID_LICENSE);
        EXPECT_EQ(text(TT_NAME_ID_LICENSE_URL), "https://openfontlicense.org")
            << "platform " << platform;
        for (const auto& [key, value] : names)
            EXPECT_EQ(value.find("Reserved Font Name"), std::string::npos)
                << "name id " << key.second;
    }
}

TEST_F(FontTables, EveryGlyphAdvancesSixHundredUnits)
{
    ASSERT_GT(face->num_glyphs, 0);
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
        FT_Fixed advance = 0;
        ASSERT_EQ(FT_Get_Advance(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE, &advance), 0);
        EXPECT_EQ(advance, 600) << "glyph " << glyph;
    }
}

using Point = std::pair<int, int>;
using Contour = std::vector<Point>;

// The contours of a loaded outline in font units; `onCurve` is false if any point is a curve
// control.
std::vector<Contour> contoursOf(const FT_Outline& outline, bool& onCurve)
{
    std::vector<Contour> contours;
    onCurve = true;
    int start = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        Contour contour;
        for (int i = start; i <= outline.contours[c]; ++i) {
            contour.emplace_back(static_cast<int>(outline.points[i].x),
                                 static_cast<int>(outline.points[i].y));
            onCurve = onCurve && FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON;
        }
        contours.push_back(contour);
        start = outline.contours[c] + 1;
    }
    return contours;
}

// What is wrong with a glyph's outlines, or "" when they are merged pixels: straight sides that
// run along the pixel grid's axes, no point in the middle of a side, no stretch of side shared
// by two outlines (as squares drawn one per pixel would share them), and every region inside
// exactly once, with the winding of a clockwise outline.
std::string outlineFault(const std::vector<Contour>& contours)
{
    struct Side {
        Point from, to;
    };
    std::vector<Side> sides;
    std::set<int> xs, ys;
    for (const Contour& contour : contours) {
        if (contour.size() < 4)
            return "a contour of fewer than four points";
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const Point a = contour[i], b = contour[(i + 1) % contour.size()];
            const Point before = contour[(i + contour.size() - 1) % contour.size()];
            if (a == b)
                return "a side of length zero";
            if (a.first != b.first && a.second != b.second)
                return "a slanted side";
            if ((before.first == a.first && a.first == b.first) ||
                (before.second == a.second && a.second == b.second))
                return "a point in the middle of a straight side";
            sides.push_back({a, b});
            xs.insert(a.first);
            ys.insert(a.second);
        }
    }
    for (std::size_t i = 0; i < sides.size(); ++i)
        for (std::size_t j = i + 1; j < sides.size(); ++j) {
            const Side& s = sides[i];
            const Side& t = sides[j];
            const bool vertical = s.from.first == s.to.first;
            if (vertical != (t.from.first == t.to.first))
                continue;
            const int line = vertical ? s.from.first : s.from.second;
            if (line != (vertical ? t.from.first : t.from.second))
                continue;
            auto span = [vertical](const Side& side) {
                return vertical ? std::minmax(side.from.second, side.to.second)
                                : std::minmax(side.from.first, side.to.first);
            };
            const auto a = span(s), b = span(t);
            if (std::max(a.first, b.first) < std::min(a.second, b.second))
                return "two sides on top of each other (outlines touching along a side)";
        }
    // Winding at the centre of every cell of the grid through all the glyph's coordinates:
    // sides to the right of the centre that a clockwise outline walks downwards count +1.
    const std::vector<int> gridX(xs.begin(), xs.end()), gridY(ys.begin(), ys.end());
    for (std::size_t row = 0; row + 1 < gridY.size(); ++row)
        for (std::size_t column = 0; column + 1 < gridX.size(); ++column) {
            const double cx = (gridX[column] + gridX[column + 1]) / 2.0;
            const double cy = (gridY[row] + gridY[row + 1]) / 2.0;
            int winding = 0;
            for (const Side& side : sides)
                if (side.from.first == side.to.first && side.from.first > cx &&
                    std::min(side.from.second, side.to.second) < cy &&
                    cy < std::max(side.from.second, side.to.second))
                    winding += side.to.second < side.from.second ? 1 : -1;
            if (winding != 0 && winding != 1)
                return "winding " + std::to_string(winding) + " around (" + std::to_string(cx) +
                       ", " + std::to_string(cy) + "): overlapping or wrongly turning outlines";
        }
    return "";
}

TEST_F(FontTables, OutlinesAreMergedPixelsTurningClockwiseWithCounterClockwiseHoles)
{
    EXPECT_EQ(face->num_glyphs, 193) << ".notdef, 95 ASCII, 96 Latin-1 and the trade mark sign";
    int drawn = 0;
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
        // Unscaled and unhinted, and a composite kept as one, so its points are the file's own.
        ASSERT_EQ(
            FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE),
            0);
        ASSERT_NE(face->glyph->format, FT_GLYPH_FORMAT_COMPOSITE)
            << "glyph " << glyph << " is a composite";
        bool onCurve = true;
        const std::vector<Contour> contours = contoursOf(face->glyph->outline, onCurve);
        EXPECT_TRUE(onCurve) << "glyph " << glyph << " has curve points";
        EXPECT_EQ(outlineFault(contours), "") << "glyph " << glyph;
        drawn += !contours.empty();
    }
    EXPECT_EQ(drawn, face->num_glyphs - 2)
        << "all but the space and the no-break space have outlines";
}

// The checker itself must see the faults it is there for.
TEST_F(FontTables, OutlineCheckerSeesSquaresPerPixelOverlapsAndWrongTurns)
{
    const int u = 75;                                      // font units per pixel
    const Contour square{{0, 0}, {0, u}, {u, u}, {u, 0}};  // clockwise
    const Contour nextSquare{{u, 0}, {u, u}, {2 * u, u}, {2 * u, 0}};
    const Contour merged{{0, 0}, {0, u}, {2 * u, u}, {2 * u, 0}};
    const Contour counterClockwise{{0, 0}, {u, 0}, {u, u}, {0, u}};
    const Contour straightPoint{{0, 0}, {0, u}, {u, u}, {2 * u, u}, {2 * u, 0}};
    EXPECT_EQ(outlineFault({merged}), "");
    EXPECT_NE(outlineFault({square, nextSquare}), "");
    EXPECT_NE(outlineFault({square, square}), "");
    EXPECT_NE(outlineFault({counterClockwise}), "");
    EXPECT_NE(outlineFault({straightPoint}), "");
}

}  // namespace
