// hsvColor: the worked colours, truncated channels, wrapped hues and clamped arguments.
#include "scenes/HsvColor.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of a table: the arguments for hsvColor and the channels expected back, kept as int.
struct HsvCase {
    int hue;
    float saturation, value;
    int red, green, blue;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const HsvCase& c, std::ostream* out)
{
    *out << "hue " << c.hue << " s " << c.saturation << " v " << c.value;
}

class HsvColorCase : public testing::TestWithParam<HsvCase> {};

// Alpha is not in the table because every colour must come back opaque.
TEST_P(HsvColorCase, GivesTheWorkedColour)
{
    const HsvCase& c = GetParam();
    const sf::Color colour = hsvColor(c.hue, c.saturation, c.value);
    EXPECT_EQ(colour.r, c.red);
    EXPECT_EQ(colour.g, c.green);
    EXPECT_EQ(colour.b, c.blue);
    EXPECT_EQ(colour.a, 255);
}

INSTANTIATE_TEST_SUITE_P(
    FullSaturation, HsvColorCase,
    testing::Values(HsvCase{0, 1, 1, 255, 0, 0}, HsvCase{360, 1, 1, 255, 0, 0},
                    HsvCase{720, 1, 1, 255, 0, 0}, HsvCase{-360, 1, 1, 255, 0, 0},
                    HsvCase{1, 1, 1, 255, 4, 0}, HsvCase{31, 1, 1, 255, 131, 0},
                    HsvCase{59, 1, 1, 255, 250, 0}, HsvCase{60, 1, 1, 255, 255, 0},
                    HsvCase{61, 1, 1, 250, 255, 0}, HsvCase{90, 1, 1, 127, 255, 0},
                    HsvCase{120, 1, 1, 0, 255, 0}, HsvCase{180, 1, 1, 0, 255, 255},
                    HsvCase{240, 1, 1, 0, 0, 255}, HsvCase{300, 1, 1, 255, 0, 255},
                    HsvCase{331, 1, 1, 255, 0, 123}, HsvCase{-1, 1, 1, 255, 0, 4},
                    HsvCase{359, 1, 1, 255, 0, 4}, HsvCase{-90, 1, 1, 127, 0, 255}));

INSTANTIATE_TEST_SUITE_P(
    OtherArguments, HsvColorCase,
    testing::Values(HsvCase{30, 0, 1, 255, 255, 255}, HsvCase{30, 1, 0, 0, 0, 0},
                    HsvCase{200, 0.3f, 0, 0, 0, 0}, HsvCase{30, 0.5f, 0.5f, 127, 95, 63},
                    HsvCase{200, 0.25f, 0.75f, 143, 175, 191}, HsvCase{30, 2.0f, -1.0f, 0, 0, 0},
                    // Clamped, not wrapped: saturation 2 acts as 1, value 7 as 1.
                    HsvCase{31, 2.0f, 7.0f, 255, 131, 0}));

}  // namespace
