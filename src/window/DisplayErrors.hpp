#pragma once

#include "window/DisplayCheck.hpp"

// From here on an error that the X display reports ends the program with one line naming the
// error and the request, and exit status 1, in place of Xlib's own report of several lines. The
// window library lets every X error end the program: this only says so plainly. Where the display
// has several screens and DISPLAY names another than the first, the line says to try the first,
// since the window library may choose its window's visual from another screen.
void reportDisplayErrors(const DisplayCheck& check, const char* programName, int exitStatus);
