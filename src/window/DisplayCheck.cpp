#include "window/DisplayCheck.hpp"

#include <utility>

namespace {

unsigned checkedDepth = 0;  // what desktopDepth answers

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
    XCloseDisplay(connection);
}

DisplayCheck checkDisplay()
{
    DisplayCheck check;
    check.name = XDisplayName(nullptr);
    check.connection = openDisplay(check.name);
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

#else

DisplayCheck::DisplayCheck(DisplayCheck&& other) noexcept = default;
DisplayCheck::~DisplayCheck() = default;

// Windows always has a desktop, and its OpenGL comes with the graphics driver: there is nothing
// to find out before the window library opens its window.
DisplayCheck checkDisplay()
{
    return DisplayCheck();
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
