#include "window/DisplayCheck.hpp"

#include <algorithm>
#include <utility>

namespace {

unsigned checkedDepth = 0;  // what desktopDepth answers
_XDisplay* checkedConnection = nullptr;  // the check's own connection, open for the whole run

}  // namespace

#if !defined(_WIN32)
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

// The window library makes no window at all on a 15-bit screen: X refuses each it asks for.
constexpr unsigned refusedDepth = 15;

// A bare X server resets whenever its last client leaves and takes no connection until it has:
// on a compo machine that starts one production after another, the show can start just as the
// one before it ends. A display that does not open is tried again for a moment before it counts
// as missing; one that is not there at all costs only that moment.
constexpr int openAttempts = 15;
constexpr auto openRetryPause = std::chrono::milliseconds(100);

Display* openDisplay(const std::string& name)
{
    for (int attempt = 1;; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (name.empty() || attempt == openAttempts)  // unset: nothing to wait for
            return nullptr;
        std::this_thread::sleep_for(openRetryPause);
    }
}

// A visual the window library can make its window and context on: OpenGL, RGBA, double-buffered.
bool offersOpenGl(Display* display, int screen)
{
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return false;
    XVisualInfo wanted{};
    wanted.screen = screen;
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        int useGl = 0;
        int rgba = 0;
        int doubleBuffer = 0;
        found = glXGetConfig(display, &visuals[i], GLX_USE_GL, &useGl) == 0 && useGl &&
                glXGetConfig(display, &visuals[i], GLX_RGBA, &rgba) == 0 && rgba &&
                glXGetConfig(display, &visuals[i], GLX_DOUBLEBUFFER, &doubleBuffer) == 0 &&
                doubleBuffer;
    }
    if (visuals)
        XFree(visuals);
    return found;
}

}  // namespace

DisplayCheck::DisplayCheck(DisplayCheck&& other) noexcept
    : problem(other.problem), name(std::move(other.name)), screen(other.screen),
      screens(other.screens), connection(std::exchange(other.connection, nullptr))
{
}

DisplayCheck::~DisplayCheck()
{
    if (!connection)
        return;
    if (checkedConnection == connection)
        checkedConnection = nullptr;
    XCloseDisplay(connection);
}

DisplayCheck checkDisplay()
{
    DisplayCheck check;
    check.name = XDisplayName(nullptr);
    check.connection = openDisplay(check.name);
    checkedConnection = check.connection;
    if (!check.connection) {
        check.problem = DisplayCheck::Problem::cannotOpen;
        return check;
    }
    Display* const display = check.connection;
    check.screen = DefaultScreen(display);
    check.screens = ScreenCount(display);
    // Xlib takes a screen number past the last, or below 0, without complaint.
    if (check.screen < 0 || check.screen >= check.screens) {
        check.problem = DisplayCheck::Problem::noSuchScreen;
        return check;
    }
    const auto depth = static_cast<unsigned>(DefaultDepth(display, check.screen));
    checkedDepth = depth;
    if (!offersOpenGl(display, check.screen))
        check.problem = DisplayCheck::Problem::noGlxVisual;
    else if (depth == refusedDepth)
        check.problem = DisplayCheck::Problem::fifteenBits;
    return check;
}

// The window library answers the size it last heard of in an event, so the server is asked here,
// on the check's own connection; the shrink is synced before the next frame's clear, when the
// GL reads the window's size on the library's connection. A window larger than its screen shows
// no more of the show, and software OpenGL would clear every pixel of it each frame. A window
// that is not mapped is left as it is: the capture draws on such a window, larger than its
// screen by choice.
void keepWindowWithin(sf::WindowHandle window, unsigned largestSide)
{
    Display* const display = checkedConnection;
    if (!display || window == 0)
        return;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return;
    const auto width = static_cast<unsigned>(attributes.width);
    const auto height = static_cast<unsigned>(attributes.height);
    const auto widest = std::min(largestSide, static_cast<unsigned>(std::max(WidthOfScreen(attributes.screen), 1)));
    const auto tallest = std::min(largestSide, static_cast<unsigned>(std::max(HeightOfScreen(attributes.screen), 1)));
    if (width <= widest && height <= tallest)
        return;
    XResizeWindow(display, window, std::min(width, widest), std::min(height, tallest));
    XSync(display, False);
}

#else

DisplayCheck::DisplayCheck(DisplayCheck&& other) noexcept = default;
DisplayCheck::~DisplayCheck() = default;

// Windows always has a desktop, and its OpenGL comes with the graphics driver: there is nothing
// to find out before the window library opens its window.
DisplayCheck checkDisplay()
{
    return DisplayCheck();
}

// Windows sizes its windows itself; nothing to keep.
void keepWindowWithin(sf::WindowHandle, unsigned)
{
}

#endif

std::string displayProblemText(const DisplayCheck& check)
{
    const std::string display = "the X display \"" + check.name + "\"";
    switch (check.problem) {
    case DisplayCheck::Problem::cannotOpen:
        return (check.name.empty() ? std::string("DISPLAY is not set") : "cannot open " + display) +
               " (the invitation needs an X11 or XWayland desktop)";
    case DisplayCheck::Problem::noSuchScreen:
        return display + " has no screen " + std::to_string(check.screen) + " (it has " +
               std::to_string(check.screens) + ")";
    case DisplayCheck::Problem::noGlxVisual:
        return display + " offers no OpenGL (GLX) visual";
    case DisplayCheck::Problem::fifteenBits:
        return display + " has a 15-bit screen, on which the window library opens no window; "
                         "16, 24 and 32 bits work";
    case DisplayCheck::Problem::none:
        break;
    }
    return std::string();
}

unsigned desktopDepth()
{
    return checkedDepth;
}
