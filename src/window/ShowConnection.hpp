#pragma once

struct _XDisplay;

// The show's own connections to the X display, besides the window library's one. What the show
// asks on them may fail without any fault of its own (another client destroys a window it looks
// at); an X error on one of them is left to the caller, where any other X error ends the program.
_XDisplay* openShowConnection();
void closeShowConnection(_XDisplay* connection);

// The connection the window's size and place are kept on: opened at its first use and kept for
// the run, so that what it asked of the server (its event selections) lasts. Null without a
// display.
_XDisplay* keeperConnection();

// Whether a window manager runs on the screen: some client redirects the root window's
// children, so that they are mapped, moved and resized only as it decides.
bool windowManagerRuns(_XDisplay* connection);
