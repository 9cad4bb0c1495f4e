/* Covers the whole screen as a screen locker does, for bench/covered_start.sh: an override-redirect
 * window of the screen's size that raises itself above every window made, mapped or restacked
 * after it, until it is ended (SIGTERM). Prints "covering" once it is mapped.
 *
 * usage: cover_window   (on the display DISPLAY names) */
#include <X11/Xlib.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    (void)argv;
    if (argc != 1) {
        fprintf(stderr, "usage: cover_window\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cover_window: cannot open the X display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    Window cover =
        XCreateWindow(display, root, 0, 0, (unsigned)DisplayWidth(display, screen),
                      (unsigned)DisplayHeight(display, screen), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(display, root, SubstructureNotifyMask);
    XMapRaised(display, cover);
    XSync(display, False);
    printf("covering\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        Window other = None;
        if (event.type == CreateNotify)
            other = event.xcreatewindow.window;
        else if (event.type == MapNotify)
            other = event.xmap.window;
        else if (event.type == ConfigureNotify)
            other = event.xconfigure.window;
        if (other != None && other != cover)
            XRaiseWindow(display, cover);
        XFlush(display);
    }
}
