#pragma once

#include "FrameClock.hpp"
#include "Invitation.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <cstdint>

// The show, readied by the entry point's own setUpShow, on a hidden window of the given size, with
// both sound clocks and the countdown driven by the frame counter. The scenes, the timeline and the
// letterboxing are the live program's own; only where time comes from differs.
struct OffscreenShow {
    OffscreenShow(unsigned width, unsigned height, unsigned fps, const UnixTime& start);

    // False if a track failed to decode and the show would end before its first frame.
    bool ready() const { return show.scene != stateStopped; }
    // The drawing of the current frame, as the show loop's runScene.
    void drawFrame();
    // The frame's end, as the show loop's present; the hidden window's events are taken and
    // dropped, so that nothing the window system says can change the show.
    void endFrame();

    FrameClock clock;
    FrameCalendar calendar;
    sf::RenderWindow window;
    Invitation show;
};

// A hidden window of this size at the screen's depth, as the live show opens its own, with the
// frame-rate limit lifted: a capture is never paced.
void openHiddenWindow(sf::RenderWindow& window, unsigned width, unsigned height);
// The view letterboxed into the window's size as in fullscreen, and a black first frame to draw on.
void prepareCanvas(Stage& stage, unsigned width, unsigned height);
