#include "window/ShowConnection.hpp"

#if !defined(_WIN32)
#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex connectionsLock;             // the cover watch opens and closes one on its thread
std::vector<Display*> showConnections;  // whose errors are ignored
XErrorHandler otherErrors = nullptr;    // the handler before the show's: every other connection's

int ignoreShowErrors(Display* display, XErrorEvent* error)
{
    {
        const std::lock_guard<std::mutex> lock(connectionsLock);
        if (std::find(showConnections.begin(), showConnections.end(), display) !=
            showConnections.end())
            return 0;
    }
    return otherErrors ? otherErrors(display, error) : 0;
}

}  // namespace

_XDisplay* openShowConnection()
{
    Display* const display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const std::lock_guard<std::mutex> lock(connectionsLock);
    showConnections.push_back(display);
    // Installed in front of whatever handles errors now (the program's one-line report, or
    // Xlib's own), once: a handler set later by the window library hands back to it.
    if (!otherErrors) {
        otherErrors = XSetErrorHandler(ignoreShowErrors);
        if (otherErrors == ignoreShowErrors)
            otherErrors = nullptr;
    }
    return display;
}

void closeShowConnection(_XDisplay* connection)
{
    if (!connection)
        return;
    XCloseDisplay(connection);
    const std::lock_guard<std::mutex> lock(connectionsLock);
    showConnections.erase(std::remove(showConnections.begin(), showConnections.end(), connection),
                          showConnections.end());
}

_XDisplay* keeperConnection()
{
    static Display* const display = openShowConnection();
    return display;
}

bool windowManagerRuns(_XDisplay* connection)
{
    XWindowAttributes root{};
    return XGetWindowAttributes(connection, DefaultRootWindow(connection), &root) &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

#else

_XDisplay* openShowConnection()
{
    return nullptr;
}

void closeShowConnection(_XDisplay*) {}

_XDisplay* keeperConnection()
{
    return nullptr;
}

bool windowManagerRuns(_XDisplay*)
{
    return true;
}

#endif
