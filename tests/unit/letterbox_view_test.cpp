// getLetterboxView: the worked viewports, and a window of no width or height.
#include "Stage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

// Passes an 800 by 600 canvas view and a window size to Stage::getLetterboxView and compares the
// returned viewport, in fractions of the window, with worked values. The parameterised test covers
// windows of the canvas's shape, wider and taller; the plain test starts from an already
// letterboxed view. In both, the canvas size must come back unchanged.
sf::View canvasView()
{
    sf::View view;
    view.setSize(800.0f, 600.0f);
    view.setCenter(400.0f, 300.0f);
    return view;
}

struct LetterboxCase {
    int width, height;
    float left, top, viewportWidth, viewportHeight;
};

void PrintTo(const LetterboxCase& c, std::ostream* out)
{
    *out << c.width << " x " << c.height;
}

class LetterboxViewCase : public testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxViewCase, CentresTheCanvasBetweenBars)
{
    const LetterboxCase& c = GetParam();
    const sf::View view = Stage::getLetterboxView(canvasView(), c.width, c.height);
    const sf::FloatRect viewport = view.getViewport();
    EXPECT_FLOAT_EQ(viewport.left, c.left);
    EXPECT_FLOAT_EQ(viewport.top, c.top);
    EXPECT_FLOAT_EQ(viewport.width, c.viewportWidth);
    EXPECT_FLOAT_EQ(viewport.height, c.viewportHeight);
    EXPECT_EQ(view.getSize(), sf::Vector2f(800.0f, 600.0f));
    EXPECT_EQ(view.getCenter(), sf::Vector2f(400.0f, 300.0f));
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxViewCase,
                         testing::Values(LetterboxCase{800, 600, 0, 0, 1, 1},
                                         LetterboxCase{1024, 768, 0, 0, 1, 1},
                                         LetterboxCase{1600, 1200, 0, 0, 1, 1},
                                         LetterboxCase{1920, 1080, 0.125f, 0, 0.75f, 1},
                                         LetterboxCase{1280, 720, 0.125f, 0, 0.75f, 1},
                                         LetterboxCase{3840, 2160, 0.125f, 0, 0.75f, 1},
                                         LetterboxCase{2560, 1080, 0.21875f, 0, 0.5625f, 1},
                                         LetterboxCase{1280, 1024, 0, 0.03125f, 1, 0.9375f},
                                         LetterboxCase{600, 800, 0, 0.21875f, 1, 0.5625f}));

// A minimised window may report no width or height: the viewport must stay finite.
TEST(LetterboxView, KeepsTheViewForAWindowWithoutArea)
{
    // Starting with side bars makes a kept viewport distinguishable from one reset to the full
    // window.
    const sf::View letterboxed = Stage::getLetterboxView(canvasView(), 1920, 1080);
    const int sizes[][2] = {{0, 600}, {800, 0}, {0, 0}};
    for (const auto& size : sizes) {
        const sf::View view = Stage::getLetterboxView(letterboxed, size[0], size[1]);
        const sf::FloatRect viewport = view.getViewport();
        EXPECT_EQ(viewport, letterboxed.getViewport()) << size[0] << " x " << size[1];
        EXPECT_TRUE(std::isfinite(viewport.left) && std::isfinite(viewport.width));
        EXPECT_EQ(view.getSize(), sf::Vector2f(800.0f, 600.0f));
    }
}

}  // namespace
