#pragma once

#include <atomic>
#include <string>
#include <thread>

struct _XDisplay;

// While it lives, a window of the given title that is mapped is told at once that it can be seen.
//
// The window library maps each window it opens and then waits, reading its events without pause,
// until the X server reports the window as not wholly covered. Under an always-on-top window that
// covers the screen (a screen locker, an on-screen display), that report never comes while the
// cover stays: the show would spin a core and draw nothing. The watch looks, on a connection and
// a thread of its own, for the window to be mapped on the server (viewable, so that the library's
// next steps, which give it the keyboard, succeed), then sends it the report the library waits
// for. The show goes on drawing under the cover and is seen as soon as the cover goes. A window
// that is seen at once has its report from the server already; the watch's comes after and
// changes nothing.
class CoverWatch {
public:
    explicit CoverWatch(const std::string& title);
    CoverWatch(const CoverWatch&) = delete;
    CoverWatch& operator=(const CoverWatch&) = delete;
    ~CoverWatch();

private:
    void watch();

    std::string title;
    _XDisplay* connection;
    std::atomic<bool> ended{false};
    std::thread watcher;
};
