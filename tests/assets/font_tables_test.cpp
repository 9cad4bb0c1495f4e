// The font file itself: the metrics in its tables and the shape of its outlines.
#include "EmbeddedBlob.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::uint32_t unsignedAt(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

std::int32_t signedAt(const unsigned char* p, int bytes)
{
    const std::uint32_t value = unsignedAt(p, bytes);
    return bytes == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// The tables of a TrueType file, found through its table directory.
class FontFile {
public:
    FontFile(const unsigned char* bytes, std::size_t size) : bytes(bytes), size(size) {}

    // Returns the start of the table, or nullptr when the file has no such table.
    const unsigned char* table(const char* tag, std::size_t* length = nullptr) const
    {
        if (size < 12)
            return nullptr;
        const unsigned count = unsignedAt(bytes + 4, 2);
        for (unsigned i = 0; i < count && 12 + 16 * (i + 1) <= size; ++i) {
            const unsigned char* entry = bytes + 12 + 16 * i;
            const std::uint32_t offset = unsignedAt(entry + 8, 4);
            const std::uint32_t tableLength = unsignedAt(entry + 12, 4);
            if (std::memcmp(entry, tag, 4) == 0 && offset + tableLength <= size) {
                if (length)
                    *length = tableLength;
                return bytes + offset;
            }
        }
        return nullptr;
    }

    const unsigned char* bytes;
    std::size_t size;
};

struct Field {
    const char* table;
    int offset;      // bytes from the start of the table
    int bytes;
    bool isSigned;
    long expected;
    const char* name;
};

const Field metricFields[] = {
    {"head", 18, 2, false, 900, "unitsPerEm"},
    {"hhea", 4, 2, true, 910, "ascender"},
    {"hhea", 6, 2, true, -199, "descender"},
    {"hhea", 8, 2, true, 0, "lineGap"},
    {"OS/2", 35, 1, false, 9, "panose proportion (monospaced)"},
    {"OS/2", 68, 2, true, 910, "sTypoAscender"},
    {"OS/2", 70, 2, true, -199, "sTypoDescender"},
    {"OS/2", 72, 2, true, 0, "sTypoLineGap"},
    {"OS/2", 74, 2, false, 910, "usWinAscent"},
    {"OS/2", 76, 2, false, 199, "usWinDescent"},
    {"post", 12, 4, false, 1, "isFixedPitch"},
};

TEST(FontTables, MetricsAreThoseTheLayoutsRelyOn)
{
    const FontFile font(fontAsset.bytes, fontAsset.size);
    for (const Field& field : metricFields) {
        const unsigned char* table = font.table(field.table);
        ASSERT_NE(table, nullptr) << field.table;
        const long value = field.isSigned ? signedAt(table + field.offset, field.bytes)
                                          : static_cast<long>(unsignedAt(table + field.offset, field.bytes));
        EXPECT_EQ(value, field.expected) << field.table << " " << field.name;
    }
    const unsigned char* post = font.table("post");
    ASSERT_NE(post, nullptr);
    EXPECT_LT(signedAt(post + 8, 2), 0) << "underline position below the baseline";
    EXPECT_GT(signedAt(post + 10, 2), 0) << "underline thickness";
}

TEST(FontTables, EveryGlyphAdvancesSixHundredUnits)
{
    const FontFile font(fontAsset.bytes, fontAsset.size);
    const unsigned char* hhea = font.table("hhea");
    std::size_t hmtxLength = 0;
    const unsigned char* hmtx = font.table("hmtx", &hmtxLength);
    ASSERT_NE(hhea, nullptr);
    ASSERT_NE(hmtx, nullptr);
    const unsigned metrics = unsignedAt(hhea + 34, 2);  // glyphs past these repeat the last advance
    ASSERT_GT(metrics, 0u);
    ASSERT_LE(4u * metrics, hmtxLength);
    for (unsigned glyph = 0; glyph < metrics; ++glyph)
        EXPECT_EQ(unsignedAt(hmtx + 4 * glyph, 2), 600u) << "glyph " << glyph;
}

using Point = std::pair<int, int>;
using Contour = std::vector<Point>;

// Reads the outlines of one simple glyph; `onCurve` is false if any point is a curve control.
std::vector<Contour> readGlyph(const unsigned char* glyph, std::size_t length, bool& onCurve)
{
    std::vector<Contour> contours;
    onCurve = true;
    if (length == 0)
        return contours;
    const int count = signedAt(glyph, 2);
    const unsigned char* p = glyph + 10;
    std::vector<unsigned> ends;
    for (int i = 0; i < count; ++i, p += 2)
        ends.push_back(unsignedAt(p, 2));
    const unsigned points = ends.empty() ? 0 : ends.back() + 1;
    p += 2 + unsignedAt(p, 2);  // skip the instructions
    std::vector<unsigned char> flags;
    while (flags.size() < points) {
        const unsigned char flag = *p++;
        flags.push_back(flag);
        if (flag & 8)
            for (unsigned repeat = *p++; repeat > 0; --repeat)
                flags.push_back(flag);
    }
    std::vector<Point> coordinates(points);
    for (int axis = 0; axis < 2; ++axis) {
        const unsigned char shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
        int value = 0;
        for (unsigned i = 0; i < points; ++i) {
            if (flags[i] & shortBit) {
                value += (flags[i] & sameBit) ? *p : -*p;
                ++p;
            } else if (!(flags[i] & sameBit)) {
                value += signedAt(p, 2);
                p += 2;
            }
            (axis == 0 ? coordinates[i].first : coordinates[i].second) = value;
        }
    }
    unsigned start = 0;
    for (unsigned end : ends) {
        contours.emplace_back(coordinates.begin() + start, coordinates.begin() + end + 1);
        for (unsigned i = start; i <= end; ++i)
            onCurve = onCurve && (flags[i] & 1);
        start = end + 1;
    }
    return contours;
}

// What is wrong with a glyph's outlines, or "" when they are merged pixels: straight sides that
// run along the pixel grid's axes, no point in the middle of a side, no stretch of side shared
// by two outlines (as squares drawn one per pixel would share them), and every region inside
// exactly once, with the winding of a clockwise outline.
std::string outlineFault(const std::vector<Contour>& contours)
{
    struct Side { Point from, to; };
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
                return "winding " + std::to_string(winding) + " around (" + std::to_string(cx) + ", " +
                       std::to_string(cy) + "): overlapping or wrongly turning outlines";
        }
    return "";
}

TEST(FontTables, OutlinesAreMergedPixelsTurningClockwiseWithCounterClockwiseHoles)
{
    const FontFile font(fontAsset.bytes, fontAsset.size);
    const unsigned char* head = font.table("head");
    const unsigned char* maxp = font.table("maxp");
    const unsigned char* loca = font.table("loca");
    std::size_t glyfLength = 0;
    const unsigned char* glyf = font.table("glyf", &glyfLength);
    ASSERT_TRUE(head && maxp && loca && glyf);
    const bool longOffsets = signedAt(head + 50, 2) == 1;
    const unsigned glyphCount = unsignedAt(maxp + 4, 2);
    EXPECT_EQ(glyphCount, 193u) << ".notdef, 95 ASCII, 96 Latin-1 and the trade mark sign";
    unsigned drawn = 0;
    for (unsigned glyph = 0; glyph < glyphCount; ++glyph) {
        const std::uint32_t start = longOffsets ? unsignedAt(loca + 4 * glyph, 4) : 2 * unsignedAt(loca + 2 * glyph, 2);
        const std::uint32_t end = longOffsets ? unsignedAt(loca + 4 * glyph + 4, 4) : 2 * unsignedAt(loca + 2 * glyph + 2, 2);
        ASSERT_LE(end, glyfLength);
        if (end > start) {
            ASSERT_GE(signedAt(glyf + start, 2), 0) << "glyph " << glyph << " is a composite";
        }
        bool onCurve = true;
        const std::vector<Contour> contours = readGlyph(glyf + start, end - start, onCurve);
        EXPECT_TRUE(onCurve) << "glyph " << glyph << " has curve points";
        EXPECT_EQ(outlineFault(contours), "") << "glyph " << glyph;
        drawn += !contours.empty();
    }
    EXPECT_EQ(drawn, glyphCount - 2) << "all but the space and the no-break space have outlines";
}

// The checker itself must see the faults it is there for.
TEST(FontTables, OutlineCheckerSeesSquaresPerPixelOverlapsAndWrongTurns)
{
    const int u = 75;  // font units per pixel
    const Contour square{{0, 0}, {0, u}, {u, u}, {u, 0}};            // clockwise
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
