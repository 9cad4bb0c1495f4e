#pragma once

#include "FrameReader.hpp"

#include <string>

// Saves a picture as a PNG under file, whole or not at all: encoded in memory, written under a
// scratch name beside it, flushed to the disk and renamed. False with the file's name and the
// reason (the disk full, the folder read-only or gone) and nothing left under either name.
bool writePng(const FramePicture& picture, const std::string& file, std::string& error);
