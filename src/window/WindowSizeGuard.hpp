#pragma once

#include <SFML/Window/WindowHandle.hpp>

// Keeps the show's window no larger than its screen, and than largestSide pixels a side, whoever
// asks for another size, without ever holding the X server.
//
// Another client may resize a window up to X's limit of 32767 pixels a side at any moment.
// Software OpenGL takes the window's size at the first drawing after each buffer swap; a back
// buffer that large is past what its rasterizer's offsets reach, and it crashes. Shrinking the
// window after the fact cannot help, as the resize may land just before the GL takes the size.
// So the size is never another client's to set:
// - where a window manager manages the window, only the manager sizes it, and the window's size
//   hints (WM_NORMAL_HINTS) give it the screen's size as the largest;
// - where none does (a bare X server, or the fullscreen window, which bypasses the manager), the
//   show redirects every other client's resize to itself (ResizeRedirectMask, which one client
//   per window may hold) and carries it out within the screen, between two frames. A window that
//   had to be shrunk is also moved back onto the screen.
// The guard asks on a connection of its own, so the window library's event selection stays as it
// made it and the requests come to the guard alone.
//
// Guards one mapped window at a time: the latest it was given.
void guardWindowSize(sf::WindowHandle window, unsigned largestSide);

// Carries out the resizes other clients asked for since the last call, and follows a window
// manager that starts or ends; once a frame, before the frame's first drawing. A window other
// than the guarded one (or none, once it is closed) ends the guard.
void serveResizeRequests(sf::WindowHandle window);
