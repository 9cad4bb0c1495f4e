#pragma once

#include <cstdint>

// Waits for the drawing of the frame to be done, so that its time is counted as drawing and
// not as read-back: the software renderer rasterises only when the pixels are wanted.
void finishDrawing();

// Reads the back buffer of the window whose context is active, the frame just drawn, with
// glReadPixels into pixels (width x height x 4 bytes, a buffer the caller reuses): rows bottom
// row first, RGBA. No texture in between, no allocation per frame.
void readFrame(unsigned width, unsigned height, std::uint8_t* pixels);
