#include "window/CoverWatch.hpp"

#if !defined(_WIN32)
#include "window/ShowConnection.hpp"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int lookEveryMilliseconds = 20;  // how soon a mapped window hears it can be seen

bool viewableWithTitle(Display* display, Window window, const std::string& title)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) && name && title == name;
    if (name)
        XFree(name);
    return same;
}

void tellSeen(Display* display, Window window)
{
    XEvent seen{};
    seen.xvisibility.type = VisibilityNotify;
    seen.xvisibility.display = display;
    seen.xvisibility.window = window;
    seen.xvisibility.state = VisibilityUnobscured;
    XSendEvent(display, window, False, VisibilityChangeMask, &seen);
    XFlush(display);
}

}  // namespace

CoverWatch::CoverWatch(const std::string& title) : title(title), connection(openShowConnection())
{
    if (!connection)
        return;
    // Every window made from here on is reported, before the window library can make its own.
    XSelectInput(connection, DefaultRootWindow(connection), SubstructureNotifyMask);
    XSync(connection, False);
    watcher = std::thread(&CoverWatch::watch, this);
}

CoverWatch::~CoverWatch()
{
    ended = true;
    if (watcher.joinable())
        watcher.join();
    closeShowConnection(connection);
}

void CoverWatch::watch()
{
    Display* const display = connection;
    const Window root = DefaultRootWindow(display);
    std::vector<Window> made;  // top-level windows made since the watch began, not yet told
    pollfd server{ConnectionNumber(display), POLLIN, 0};
    while (!ended) {
        poll(&server, 1, lookEveryMilliseconds);
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root)
                made.push_back(event.xcreatewindow.window);
            else if (event.type == DestroyNotify)
                made.erase(std::remove(made.begin(), made.end(), event.xdestroywindow.window),
                           made.end());
        }
        for (auto window = made.begin(); window != made.end();) {
            if (viewableWithTitle(display, *window, title)) {
                tellSeen(display, *window);
                window = made.erase(window);
            } else {
                ++window;
            }
        }
    }
}

#else

// Windows shows a window without waiting for it to be seen.
CoverWatch::CoverWatch(const std::string& title) : title(title), connection(nullptr) {}

CoverWatch::~CoverWatch() = default;

void CoverWatch::watch() {}

#endif
