#include "window/WindowSizeHold.hpp"

#if !defined(_WIN32)
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Mesa's query of the current renderer; asked through the GL library, not linked, as other GLs
// lack it. Written out here because older GLX headers do not declare it.
using QueryRendererInteger = Bool (*)(int attribute, unsigned int* value);
constexpr int rendererAcceleratedAttribute = 0x8186;  // GLX_RENDERER_ACCELERATED_MESA

// Whether the current context renders in this process, in software; asked once, as the answer
// stays for the run. A GL without Mesa's renderer query is a vendor's driver, on hardware.
bool rendersInSoftware(Display* display)
{
    static const bool software = [display] {
        const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
        if (!extensions || !std::strstr(extensions, "GLX_MESA_query_renderer"))
            return false;
        const auto query = reinterpret_cast<QueryRendererInteger>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
        unsigned int accelerated = 1;
        return query && query(rendererAcceleratedAttribute, &accelerated) && accelerated == 0;
    }();
    return software;
}

}  // namespace

WindowSizeHold::WindowSizeHold(sf::WindowHandle window, unsigned largestSide)
{
    Display* const display = glXGetCurrentDisplay();
    if (!display || window == 0)
        return;
    const bool holdServer = rendersInSoftware(display);
    if (holdServer)
        XGrabServer(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        const auto width = static_cast<unsigned>(attributes.width);
        const auto height = static_cast<unsigned>(attributes.height);
        const auto widest = std::min(largestSide, static_cast<unsigned>(std::max(WidthOfScreen(attributes.screen), 1)));
        const auto tallest = std::min(largestSide, static_cast<unsigned>(std::max(HeightOfScreen(attributes.screen), 1)));
        if (width > widest || height > tallest)
            XResizeWindow(display, window, std::min(width, widest), std::min(height, tallest));
        if (holdServer) {
            heldDisplay = display;
            return;  // the resize, on the GL's connection, reaches the server before the GL's read
        }
        XSync(display, False);
        return;
    }
    if (holdServer) {
        XUngrabServer(display);
        XFlush(display);
    }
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
WindowSizeHold::WindowSizeHold(sf::WindowHandle, unsigned)
{
}

WindowSizeHold::~WindowSizeHold() = default;

#endif
