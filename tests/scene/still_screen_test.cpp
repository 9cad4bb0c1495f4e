// A still screen is copied from the picture of the frame that drew it, with the same pixels, and
// drawn again only when what it shows changes.
#include "ShowOnWindow.hpp"

#include <SFML/Graphics/View.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

class SetCalendar final : public Calendar {
public:
    std::int64_t unixSeconds() const override { return now; }
    std::int64_t now = 0;
};

TEST(StillScreen, CopiesTheFrameThatDrewItUntilWhatItShowsChanges)
{
    ShowOnWindow stage;
    SetCalendar calendar;
    calendar.now = stage.show.eventTime - 100;
    stage.show.calendar = &calendar;
    stage.show.clearColor = greetingsBlue;
    stage.show.scene = stateInfo;
    const sf::View canvas = stage.show.view;
    sf::View halfPixelOff = canvas;
    halfPixelOff.move(0.5f, 0.0f);

    struct Frame {
        const char* what;
        std::function<void()> change;
        unsigned pictures;       // after the frame
        bool sameAsFrameBefore;  // pixel for pixel
    };
    const Frame frames[] = {
        {"the first frame", [] {}, 1, false},
        {"the same second", [] {}, 1, true},
        {"the same second again", [] {}, 1, true},
        {"the next second", [&] { ++calendar.now; }, 2, false},
        {"that second again", [] {}, 2, true},
        {"another clear colour", [&] { stage.show.clearColor = sf::Color(40, 0, 0); }, 3, false},
        {"that colour again", [] {}, 3, true},
        {"off whole pixels", [&] { stage.show.view = halfPixelOff; }, 3, false},
        {"back on whole pixels", [&] { stage.show.view = canvas; }, 4, false},
        {"on whole pixels again", [] {}, 4, true},
    };
    sf::Image before;
    for (const Frame& frame : frames) {
        frame.change();
        const sf::Image drawn = stage.drawFrame();
        EXPECT_EQ(stage.show.stillScreen.pictures, frame.pictures) << frame.what;
        if (frame.sameAsFrameBefore) {
            const sf::Vector2u size = drawn.getSize();
            EXPECT_TRUE(std::equal(drawn.getPixelsPtr(), drawn.getPixelsPtr() + size.x * size.y * 4,
                                   before.getPixelsPtr()))
                << frame.what << ": saved to " << saveFailedFrame(drawn, "still-screen-copy")
                << " and " << saveFailedFrame(before, "still-screen-drawn");
        }
        before = drawn;
    }
}

}  // namespace
