#pragma once

#include "CanvasPlacement.hpp"
#include "CaptureOptions.hpp"

#include <cstdint>
#include <vector>

// The picture of the frame just drawn: its rows, top row first, each width x 4 bytes of BGRA, the
// X visual's own order, which glReadPixels copies without turning each pixel round.
// Rows may share memory (an enlarged row stands for factor rows, the black bars for all of theirs),
// so that a frame costs only what differs in it.
struct FramePicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<const std::uint8_t*> rows;
};

// Reads back the frame just drawn on the window whose context is active (glReadPixels of the back
// buffer, no texture in between, no allocation per frame) and lays it out at the picture's size.
// Exact: the window is the 800 x 600 canvas, whose pixels are repeated factor times across and
// down, centred on black. Smooth: the window is the picture, rows turned top first.
class FrameReader {
public:
    FrameReader(Scale scale, unsigned width, unsigned height);

    // The window the show draws into for this picture.
    unsigned windowWidth() const { return window[0]; }
    unsigned windowHeight() const { return window[1]; }

    // Waits for the frame's drawing to be done, so that the software renderer's rasterising is
    // counted as drawing and not as reading back.
    static void finishDrawing();
    // The picture stays valid until the next read.
    const FramePicture& read();

private:
    void enlarge();

    const Scale scale;
    const CanvasPlacement placement;  // exact only
    unsigned window[2];
    std::vector<std::uint8_t> readBack;  // the window's rows, bottom row first
    std::vector<std::uint8_t> enlarged;  // exact: one row of the picture per canvas row
    std::vector<std::uint8_t> blackRow;
    FramePicture picture;
};
