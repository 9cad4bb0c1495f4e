#include "window/DisplayCheck.hpp"

#include <utility>

namespace {

unsigned checkedDepth = 0;  // what desktopDepth answers

}  // namespace

#if !defined(_WIN32)
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The window library makes no window at all on a 15-bit screen: X refuses each it asks for.
constexpr unsigned refusedDepth = 15;

// A bare X server resets whenever its last client leaves and takes no connection until it has:
// on a compo machine that starts one production after another, the show can start just as the
// one before it ends. A display that does not open, and gives no reason, is tried again for a
// moment before it counts as missing; one that is not there at all costs only that moment. A
// server that answers with a reason (a refused authorization) is not asked again.
constexpr int openAttempts = 15;
constexpr auto openRetryPause = std::chrono::milliseconds(100);

// Opens the display with what the connection library writes to the standard error stream taken
// aside: the reason a server gives for a refusal, which it writes there at every attempt.
Display* openTakingReason(std::string& reason)
{
    reason.clear();
    int taken[2];
    const int standardError = dup(STDERR_FILENO);
    if (standardError < 0 || pipe2(taken, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (standardError >= 0)
            close(standardError);
        return XOpenDisplay(nullptr);
    }
    std::fflush(stderr);
    dup2(taken[1], STDERR_FILENO);
    close(taken[1]);
    Display* const display = XOpenDisplay(nullptr);
    std::fflush(stderr);
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    char chunk[256];
    ssize_t count = 0;
    while ((count = read(taken[0], chunk, sizeof chunk)) > 0)
        reason.append(chunk, static_cast<std::size_t>(count));
    close(taken[0]);
    // One line, however many the library wrote.
    for (char& character : reason)
        if (character == '\n' || character == '\r')
            character = ' ';
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back())))
        reason.pop_back();
    return display;
}

Display* openDisplay(const std::string& name, std::string& refusal)
{
    for (int attempt = 1;; ++attempt) {
        Display* const display = openTakingReason(refusal);
        if (display) {
            refusal.clear();
            return display;
        }
        // Unset: nothing to wait for. A reason: the server is there, and said no.
        if (name.empty() || !refusal.empty() || attempt == openAttempts)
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
    : problem(other.problem), name(std::move(other.name)), refusal(std::move(other.refusal)),
      screen(other.screen), screens(other.screens),
      connection(std::exchange(other.connection, nullptr))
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
    check.connection = openDisplay(check.name, check.refusal);
    if (!check.connection) {
        check.problem = check.refusal.empty() ? DisplayCheck::Problem::cannotOpen
                                              : DisplayCheck::Problem::refused;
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
    case DisplayCheck::Problem::refused:
        return display + " refused the connection: " + check.refusal;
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
