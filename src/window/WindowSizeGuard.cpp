#include "window/WindowSizeGuard.hpp"

#if !defined(_WIN32)
#include "window/ShowConnection.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace {

// What the guard watches on the window: its parent and its manager's WM_STATE tell whether a
// window manager has taken it over.
constexpr long watchedEvents = StructureNotifyMask | PropertyChangeMask;

struct Guard {
    Window window = 0;    // the guarded window; 0 when there is none
    unsigned widest = 0;  // the largest size it may take, in pixels
    unsigned tallest = 0;
    bool redirected = false;   // whether other clients' resizes come to the guard
    Atom managerState = None;  // WM_STATE, which a window manager sets on each window it manages
};

Guard guard;

bool overridesRedirect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect;
}

// A window manager decides the size of every window it manages: redirecting its resizes too
// would answer each with a request that it decides again, without end.
bool managerSizes(Display* display, Window window)
{
    return !overridesRedirect(display, window) && windowManagerRuns(display);
}

void selectEvents(Display* display, bool redirect)
{
    XSelectInput(display, guard.window, watchedEvents | (redirect ? ResizeRedirectMask : 0));
    XSync(display, False);
    // Only one client may redirect a window's resizes; if another already does, it decides, and
    // the refused selection is made again without the redirection.
    XWindowAttributes attributes{};
    guard.redirected = redirect && XGetWindowAttributes(display, guard.window, &attributes) &&
                       (attributes.your_event_mask & ResizeRedirectMask) != 0;
    if (redirect && !guard.redirected) {
        XSelectInput(display, guard.window, watchedEvents);
        XSync(display, False);
    }
}

void hintLargestSize(Display* display)
{
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(display, guard.window, &hints, &supplied);
    hints.flags |= PMaxSize;
    hints.max_width = static_cast<int>(guard.widest);
    hints.max_height = static_cast<int>(guard.tallest);
    if ((hints.flags & PMinSize) != 0) {
        hints.min_width = std::min(hints.min_width, hints.max_width);
        hints.min_height = std::min(hints.min_height, hints.max_height);
    }
    XSetWMNormalHints(display, guard.window, &hints);
}

// Gives the window the asked size within the limits; a window that had to be shrunk is also
// moved, as far as needed, to lie on the screen.
void resizeWithin(Display* display, unsigned width, unsigned height)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, guard.window, &attributes))
        return;
    XWindowChanges changes{};
    changes.width = static_cast<int>(std::min(width, guard.widest));
    changes.height = static_cast<int>(std::min(height, guard.tallest));
    unsigned changed = CWWidth | CWHeight;
    if (width > guard.widest || height > guard.tallest) {
        const int screenWidth = WidthOfScreen(attributes.screen);
        const int screenHeight = HeightOfScreen(attributes.screen);
        changes.x = std::max(0, std::min(attributes.x, screenWidth - changes.width));
        changes.y = std::max(0, std::min(attributes.y, screenHeight - changes.height));
        if (changes.x != attributes.x || changes.y != attributes.y)
            changed |= CWX | CWY;
    }
    XConfigureWindow(display, guard.window, changed, &changes);
    XSync(display, False);
}

void forget(Display* display)
{
    if (guard.window != 0)
        XSelectInput(display, guard.window, NoEventMask);
    XSync(display, False);
    guard = Guard();
}

}  // namespace

void guardWindowSize(sf::WindowHandle window, unsigned largestSide)
{
    Display* const display = keeperConnection();
    if (!display || window == 0)
        return;
    if (guard.window != 0 && guard.window != window)
        forget(display);
    // A window that is not mapped (the capture's, larger than its screen by choice) is no one
    // else's to resize, and keeps its size.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state == IsUnmapped)
        return;
    guard.window = window;
    guard.managerState = XInternAtom(display, "WM_STATE", False);
    guard.widest =
        std::min(largestSide, static_cast<unsigned>(std::max(WidthOfScreen(attributes.screen), 1)));
    guard.tallest = std::min(largestSide,
                             static_cast<unsigned>(std::max(HeightOfScreen(attributes.screen), 1)));
    hintLargestSize(display);
    selectEvents(display, !managerSizes(display, window));
    // Until now any client could size it: a window already too large is shrunk before it is drawn.
    if (XGetWindowAttributes(display, window, &attributes) &&
        (static_cast<unsigned>(attributes.width) > guard.widest ||
         static_cast<unsigned>(attributes.height) > guard.tallest))
        resizeWithin(display, static_cast<unsigned>(attributes.width),
                     static_cast<unsigned>(attributes.height));
}

void serveResizeRequests(sf::WindowHandle window)
{
    Display* const display = keeperConnection();
    if (!display || guard.window == 0)
        return;
    if (window != guard.window) {
        forget(display);
        return;
    }
    bool managerChanged = false;
    unsigned width = 0;
    unsigned height = 0;
    bool resizeAsked = false;
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ResizeRequest && event.xresizerequest.window == guard.window) {
            width = static_cast<unsigned>(event.xresizerequest.width);
            height = static_cast<unsigned>(event.xresizerequest.height);
            resizeAsked = true;
        } else if (event.type == ReparentNotify) {
            managerChanged = true;
        } else if (event.type == PropertyNotify && event.xproperty.atom == guard.managerState) {
            managerChanged = true;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == guard.window) {
            guard = Guard();
            return;
        }
    }
    if (managerChanged) {
        const bool redirect = !managerSizes(display, guard.window);
        if (redirect != guard.redirected)
            selectEvents(display, redirect);
    }
    // Only the latest size asked for matters; it was redirected, so it is still to be made.
    if (resizeAsked)
        resizeWithin(display, width, height);
}

#else

// Windows sizes its windows itself.
void guardWindowSize(sf::WindowHandle, unsigned) {}

void serveResizeRequests(sf::WindowHandle) {}

#endif
