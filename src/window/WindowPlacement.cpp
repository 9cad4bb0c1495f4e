#include "window/WindowPlacement.hpp"

#if !defined(_WIN32)
#include "window/ShowConnection.hpp"

#include <X11/Xlib.h>

#include <algorithm>

void placeWithinScreen(sf::WindowHandle window)
{
    Display* const display = keeperConnection();
    if (!display || window == 0 || windowManagerRuns(display))
        return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    const int screenWidth = WidthOfScreen(attributes.screen);
    const int screenHeight = HeightOfScreen(attributes.screen);
    const int outerWidth = attributes.width + 2 * attributes.border_width;
    const int outerHeight = attributes.height + 2 * attributes.border_width;
    const bool fits = attributes.x >= 0 && attributes.y >= 0 &&
                      attributes.x + outerWidth <= screenWidth &&
                      attributes.y + outerHeight <= screenHeight;
    if (fits)
        return;
    // A window larger than its screen keeps its top left corner on the screen.
    XMoveWindow(display, window, std::max(0, (screenWidth - outerWidth) / 2),
                std::max(0, (screenHeight - outerHeight) / 2));
    XSync(display, False);
}

#else

// Windows places its windows on the screen itself.
void placeWithinScreen(sf::WindowHandle) {}

#endif
