#include "window/DisplayErrors.hpp"

#if !defined(_WIN32)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Filled in before the handler is installed; an error handler may only return or end the program.
std::string errorLineStart;
std::string errorLineEnd;
int errorExitStatus = 1;

int endOnError(Display* display, XErrorEvent* error)
{
    char errorName[160] = "";
    XGetErrorText(display, error->error_code, errorName, sizeof errorName);
    const std::string requestCode = std::to_string(error->request_code);
    char requestName[80] = "";
    XGetErrorDatabaseText(display, "XRequest", requestCode.c_str(),
                          ("request " + requestCode).c_str(), requestName, sizeof requestName);
    std::fprintf(stderr, "%s%s in %s%s\n", errorLineStart.c_str(), errorName, requestName,
                 errorLineEnd.c_str());
    std::_Exit(errorExitStatus);  // the window library cannot go on from here, nor is there
                                  // anything to save
}

}  // namespace

void reportDisplayErrors(const DisplayCheck& check, const char* programName, int exitStatus)
{
    errorLineStart =
        std::string(programName) + ": the X display \"" + check.name + "\" refused the window: ";
    if (check.screens > 1 && check.screen != 0)
        errorLineEnd =
            " (the window library may take another screen's visual: try screen 0 of the display)";
    errorExitStatus = exitStatus;
    XSetErrorHandler(endOnError);
}

#else

// The window library of Windows reports its own failures; there is no X display to listen to.
void reportDisplayErrors(const DisplayCheck&, const char*, int) {}

#endif
