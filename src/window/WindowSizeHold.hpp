#pragma once

#include <SFML/Window/WindowHandle.hpp>

struct _XDisplay;

// Keeps the window at a size the GL can draw while the GL takes that size for the next frame.
//
// Another client may resize the show's window up to X's limit of 32767 pixels a side at any
// moment. Software OpenGL reads the window's size from the X server at the first drawing after
// each buffer swap; a back buffer that large is past what its rasterizer's offsets reach, and it
// crashes. Shrinking the window before that drawing is not enough on its own: the other client's
// resize can land between the shrink and the GL's read. So, under software OpenGL, the X server
// serves no client but the show from the moment a hold checks the size until the hold ends, after
// the drawing has read it. The server is held on the GL's own connection: the GL's size request
// on it is served, where a hold taken on any other connection would leave it waiting forever.
//
// A hardware GL keeps its buffers in the graphics driver, which may wait on the compositor inside
// a drawing call; holding the server there could freeze the desktop, so there the hold only
// shrinks. A window that is not mapped (the capture's, larger than its screen by choice) is left
// as it is, and the hold ends as soon as that is known.
class WindowSizeHold {
public:
    // Shrinks the window to its screen's size, and to at most largestSide pixels a side, if
    // another client made it larger. Needs the window's GL context current.
    WindowSizeHold(sf::WindowHandle window, unsigned largestSide);
    WindowSizeHold(const WindowSizeHold&) = delete;
    WindowSizeHold& operator=(const WindowSizeHold&) = delete;
    ~WindowSizeHold();

private:
    _XDisplay* heldDisplay = nullptr;  // the GL's connection while it holds the server
};
