#include "window/WindowSizeHold.hpp"

#if !defined(_WIN32)
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Whether the current context renders in this process, in software; asked once, as the answer
// stays for the run. Mesa's renderer query is looked up, not linked, as other GLs lack it; a GL
// without it is a vendor's driver, on hardware.
bool rendersInSoftware(Display* display)
{
    static const bool software = [display] {
        const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
        if (!extensions || !std::strstr(extensions, "GLX_MESA_query_renderer"))
            return false;
        const auto query =
            reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(glXGetProcAddressARB(
                reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
        unsigned int accelerated = 1;
        return query && query(GLX_RENDERER_ACCELERATED_MESA, &accelerated) && accelerated == 0;
    }();
    return software;
}

// Shrinks a mapped window larger than its screen, or than largestSide a side; false for a window
// that is not mapped, or gone.
bool shrinkMappedWindow(Display* display, Window window, unsigned largestSide)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    const auto screenWidth = static_cast<unsigned>(std::max(WidthOfScreen(attributes.screen), 1));
    const auto screenHeight = static_cast<unsigned>(std::max(HeightOfScreen(attributes.screen), 1));
    const auto width = static_cast<unsigned>(attributes.width);
    const auto height = static_cast<unsigned>(attributes.height);
    const unsigned widest = std::min(largestSide, screenWidth);
    const unsigned tallest = std::min(largestSide, screenHeight);
    if (width > widest || height > tallest) {
        XResizeWindow(display, window, std::min(width, widest), std::min(height, tallest));
        XSync(display, False);
    }
    return true;
}

}  // namespace

WindowSizeHold::WindowSizeHold(sf::WindowHandle window, unsigned largestSide)
{
    Display* const display = glXGetCurrentDisplay();
    if (!display || window == 0)
        return;
    if (!rendersInSoftware(display)) {
        shrinkMappedWindow(display, window, largestSide);
        return;
    }
    // What the server still has to do for the last frame is done before the hold, not in it.
    XSync(display, False);
    XGrabServer(display);
    if (shrinkMappedWindow(display, window, largestSide)) {
        heldDisplay = display;
        return;
    }
    XUngrabServer(display);
    XFlush(display);
}

WindowSizeHold::~WindowSizeHold()
{
    if (!heldDisplay)
        return;
    XUngrabServer(heldDisplay);
    XFlush(heldDisplay);
}

#else

// Windows sizes its windows itself; nothing to hold.
WindowSizeHold::WindowSizeHold(sf::WindowHandle, unsigned) {}

WindowSizeHold::~WindowSizeHold() = default;

#endif
