#pragma once

// Where the 800 x 600 canvas lies in a picture of the capture's size when it is enlarged exactly:
// by the largest whole factor that fits, centred on black (3x = 2400 x 1800 inside 3840 x 2160,
// from x 720 and y 180).
struct CanvasPlacement {
    unsigned factor = 0;  // 0: the canvas does not fit 1:1
    unsigned left = 0;    // pixels of black left of and above the canvas
    unsigned top = 0;
};

CanvasPlacement exactPlacement(unsigned width, unsigned height);

// Exact enlargement pays from a factor of 2 on; below it the smooth fullscreen look fills more
// of the picture.
constexpr unsigned smallestDefaultExactFactor = 2;
