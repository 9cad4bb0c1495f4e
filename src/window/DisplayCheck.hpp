#pragma once

#include <string>

// What stands between a program and an OpenGL window on the X display that DISPLAY names, found
// before any window is made: the window library aborts without a display and crashes without a
// GLX visual, with no word a viewer could act on.
struct DisplayCheck {
    enum class Problem { none, cannotOpen, noGlxVisual };

    Problem problem = Problem::none;
    std::string name;    // the display's name as Xlib reads it from DISPLAY, "" when unset
    unsigned depth = 0;  // bits per pixel of the display's default screen; 0 if it did not open
};

// Opens the display, looks for a double-buffered RGBA visual with OpenGL, and closes it again.
DisplayCheck checkDisplay();

// The invitation's line for the problem, without the program's name; empty when there is none.
std::string displayProblemText(const DisplayCheck& check);

// Bits per pixel of the display's default screen, or 0 when the display does not open.
unsigned desktopDepth();
