#pragma once

#include <cstdint>
#include <string>

// Saves a frame read back from the window (rows bottom first, RGBA) as a PNG. The picture is
// written under a scratch name beside the file and renamed when complete, so that nothing
// half-written ever stands under the file's name.
bool saveStill(const std::uint8_t* bottomUpRgba, unsigned width, unsigned height, const std::string& file,
               std::string& error);

// The scratch name saveStill writes to first; removed when a capture is stopped.
std::string partialStillName(const std::string& file);
