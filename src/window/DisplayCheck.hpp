#pragma once

#include <string>

struct _XDisplay;

// What stands between a program and an OpenGL window on the X display that DISPLAY names, found
// before any window is made: the window library aborts without a display and crashes without a
// GLX visual, with no word a viewer could act on.
//
// The check's connection stays open for as long as the check lives, which is the whole run: on a
// bare X server (started by xinit, no window manager) it is the only client, and closing it would
// reset the server just as the window library connects, which then finds no display and aborts.
class DisplayCheck {
public:
    enum class Problem { none, cannotOpen, refused, noSuchScreen, noGlxVisual, fifteenBits };

    DisplayCheck() = default;
    DisplayCheck(DisplayCheck&& other) noexcept;
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;
    DisplayCheck& operator=(DisplayCheck&&) = delete;
    ~DisplayCheck();

    Problem problem = Problem::none;
    std::string name;     // the display's name as Xlib reads it from DISPLAY, "" when unset
    std::string refusal;  // why the server refused the connection, in its own words
    int screen = 0;       // the screen DISPLAY names, on which the window opens
    int screens = 0;      // how many screens the display has; 0 if it did not open

private:
    friend DisplayCheck checkDisplay();
    _XDisplay* connection = nullptr;
};

// Opens the display and looks at the screen DISPLAY names for a double-buffered RGBA visual with
// OpenGL and a depth the window library can open a window at.
DisplayCheck checkDisplay();

// The invitation's line for the problem, without the program's name; empty when there is none.
std::string displayProblemText(const DisplayCheck& check);

// Bits per pixel of the screen the show's window opens on, as the last check read it; 0 before a
// check, or when it could not tell.
unsigned desktopDepth();
