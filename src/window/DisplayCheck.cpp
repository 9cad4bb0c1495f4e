#include "window/DisplayCheck.hpp"

#if !defined(_WIN32)
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A visual the window library can make its window and context on: OpenGL, RGBA, double-buffered.
bool offersOpenGl(Display* display)
{
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return false;
    XVisualInfo wanted{};
    wanted.screen = DefaultScreen(display);
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        int useGl = 0;
        int rgba = 0;
        int doubleBuffer = 0;
        found = glXGetConfig(display, &visuals[i], GLX_USE_GL, &useGl) == 0 && useGl &&
                glXGetConfig(display, &visuals[i], GLX_RGBA, &rgba) == 0 && rgba &&
                glXGetConfig(display, &visuals[i], GLX_DOUBLEBUFFER, &doubleBuffer) == 0 && doubleBuffer;
    }
    if (visuals)
        XFree(visuals);
    return found;
}

}  // namespace

DisplayCheck checkDisplay()
{
    DisplayCheck check;
    check.name = XDisplayName(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        check.problem = DisplayCheck::Problem::cannotOpen;
        return check;
    }
    check.depth = static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display)));
    if (!offersOpenGl(display))
        check.problem = DisplayCheck::Problem::noGlxVisual;
    XCloseDisplay(display);
    return check;
}

#else

// Windows always has a desktop, and its OpenGL comes with the graphics driver: there is nothing
// to find out before the window library opens its window.
DisplayCheck checkDisplay()
{
    return DisplayCheck();
}

#endif

std::string displayProblemText(const DisplayCheck& check)
{
    switch (check.problem) {
    case DisplayCheck::Problem::cannotOpen:
        return "cannot open the X display \"" + check.name +
               "\" (is DISPLAY set? the invitation needs an X11 or XWayland desktop)";
    case DisplayCheck::Problem::noGlxVisual:
        return "the X display \"" + check.name + "\" offers no OpenGL (GLX) visual";
    case DisplayCheck::Problem::none:
        break;
    }
    return std::string();
}

#if !defined(_WIN32)

unsigned desktopDepth()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const auto depth = static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display)));
    XCloseDisplay(display);
    return depth;
}

#else

unsigned desktopDepth()
{
    return 0;  // unknown: the window asks for the preferred 32 bits, which Windows desktops offer
}

#endif
