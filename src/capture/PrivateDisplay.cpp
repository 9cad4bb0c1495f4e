#include "PrivateDisplay.hpp"

#include "Failure.hpp"
#include "Leftovers.hpp"
#include "StopSignals.hpp"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const screen = "1280x1024x24";  // the screen only; the capture's window may be larger
constexpr int startSeconds = 30;  // Xvfb is up in well under a second, even on a busy machine
constexpr int startAttempts = 3;  // a display number taken by another server as Xvfb took it
constexpr std::size_t cookieBytes = 16;      // MIT-MAGIC-COOKIE-1
constexpr std::uint16_t anyFamily = 0xFFFF;  // an authority entry for any address and display

// Appends a field as a two-byte length, high byte first, and then its bytes: the 16-byte cookie
// becomes 0, 16 and the cookie, an empty field just 0, 0.
void appendCounted(std::vector<char>& entry, const std::string& field)
{
    entry.push_back(static_cast<char>(field.size() >> 8));
    entry.push_back(static_cast<char>(field.size() & 0xFF));
    entry.insert(entry.end(), field.begin(), field.end());
}

// An authority file of one entry that fits every display number, so that it can be written
// before Xvfb has chosen one.
bool writeAuthority(std::string& file, std::string& error)
{
    char name[] = "/tmp/quorel-capture-auth-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        error = std::string("cannot make an authority file for the private X server: ") +
                std::strerror(errno);
        return false;
    }
    file = name;
    leftovers::noteFile(file);
    std::string cookie(cookieBytes, '\0');
    if (getrandom(cookie.data(), cookie.size(), 0) != static_cast<ssize_t>(cookie.size())) {
        close(fd);
        error = "cannot draw a random cookie for the private X server";
        return false;
    }
    std::vector<char> entry = {static_cast<char>(anyFamily >> 8),
                               static_cast<char>(anyFamily & 0xFF)};
    appendCounted(entry, "");  // any address
    appendCounted(entry, "");  // any display number
    appendCounted(entry, "MIT-MAGIC-COOKIE-1");
    appendCounted(entry, cookie);
    const bool written =
        write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    if (close(fd) != 0 || !written) {
        error = "cannot write the private X server's authority file " + file;
        return false;
    }
    return true;
}

// The display number Xvfb writes on the pipe once it is ready, "" if it ends or hangs first.
std::string readDisplayNumber(int fd, ChildProcess& server, std::string& error)
{
    const SecondTicks ticks;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(startSeconds);
    std::string number;
    for (;;) {
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got == 1 && c != '\n') {
            number += c;
            continue;
        }
        if (got == 1)
            return number;
        if (got == 0 || server.ended()) {
            server.waitForEnd();
            error = server.lastWords("Xvfb did not start (" + server.status() + ")");
            return "";
        }
        if (stopSignal() != 0)
            return "";
        if (std::chrono::steady_clock::now() > deadline) {
            error = server.lastWords("Xvfb did not start within " + std::to_string(startSeconds) +
                                     " s");
            return "";
        }
    }
}

// Xlib ends the process itself if this handler returns, so endRun has to be called from within it.
// The stop signal is asked about first, so that a connection lost during a stop is not reported as
// a failure.
int lostConnection(Display*)
{
    if (stopSignal() != 0)
        endRun(stopped());
    endRun(fail("lost the connection to the X server; nothing written"));
}

int xError(Display* display, XErrorEvent* event)
{
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    endRun(fail("X error " + std::string(text) + " (request " +
                std::to_string(event->request_code) + "." + std::to_string(event->minor_code) +
                "); nothing written"));
}

}  // namespace

bool startPrivateDisplay(ChildProcess& server, std::string& error)
{
    server.name = "Xvfb";
    const std::string path = ChildProcess::find("Xvfb");
    if (path.empty()) {
        error = "no X display and no Xvfb to make one; Xvfb comes in the Debian package xvfb "
                "(apt-get install xvfb)";
        return false;
    }
    std::string authority;
    if (!writeAuthority(authority, error))
        return false;
    std::string number;
    for (int attempt = 1; attempt <= startAttempts && number.empty() && stopSignal() == 0;
         ++attempt) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe to Xvfb: ") + std::strerror(errno);
            return false;
        }
        const std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3",       "-nolisten",
                                                    "tcp",  "-auth",      authority, "-screen",
                                                    "0",    screen,       "-noreset"};
        const bool started = server.start(path, arguments, -1, ready[1], SIGTERM, error);
        close(ready[1]);
        number = started ? readDisplayNumber(ready[0], server, error) : "";
        close(ready[0]);
        if (!started)
            return false;
        if (number.empty())
            server.stop();
    }
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("XAUTHORITY", authority.c_str(), 1);
    return true;
}

void endOnXFailures()
{
    XSetIOErrorHandler(lostConnection);
    XSetErrorHandler(xError);
}
