// quorel-capture: the invitation rendered frame by frame, off-screen, into a video with its
// soundtrack in exact sync, or into still pictures. See captureUsage for the command line.
#include "CaptureOptions.hpp"
#include "CaptureStills.hpp"
#include "CaptureVideo.hpp"
#include "ChildProcess.hpp"
#include "Failure.hpp"
#include "FfmpegEncoder.hpp"
#include "Leftovers.hpp"
#include "PrivateDisplay.hpp"
#include "StandardStreams.hpp"
#include "StopSignals.hpp"
#include "window/DisplayCheck.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int usageStatus = 2;
constexpr unsigned fullColourDepth = 24;  // bits per pixel: 8 for each of red, green and blue

// The X display to draw on: the one DISPLAY names, or a private Xvfb without one or with
// --headless. "" when it is ready, else why not.
std::string prepareDisplay(const CaptureOptions& options, ChildProcess& privateServer,
                           std::optional<DisplayCheck>& check)
{
    const char* named = std::getenv("DISPLAY");
    std::string error;
    const bool onPrivate = options.headless || named == nullptr || *named == '\0';
    if (onPrivate && !startPrivateDisplay(privateServer, error))
        return error;
    if (stopSignal() != 0)
        return "";
    // Before any window: the window library aborts without a display and crashes without GLX.
    // The check's connection is kept by the caller for the whole capture: on a bare X server it
    // is the only client, and closing it would reset the server as the window library connects.
    const DisplayCheck* display = &check.emplace(checkDisplay());
    // The frames are read from the window at the screen's depth: on a 15- or 16-bit screen the
    // video would lose colour without a word. A private 24-bit Xvfb draws them whole instead.
    const unsigned depth = desktopDepth();  // 0 when the check could not tell
    if (display->problem != DisplayCheck::Problem::cannotOpen && depth > 0 &&
        depth < fullColourDepth && !onPrivate) {
        const std::string shallow =
            "the X display \"" + display->name + "\" is " + std::to_string(depth) + "-bit";
        if (ChildProcess::find("Xvfb").empty()) {
            note(
                shallow + ": the frames will have " + std::to_string(depth) +
                "-bit colour (with Xvfb installed the capture would draw on a private 24-bit one)");
        } else {
            note(shallow +
                 "; drawing on a private 24-bit Xvfb instead, for the video's full colour");
            check.reset();
            if (!startPrivateDisplay(privateServer, error))
                return error;
            if (stopSignal() != 0)
                return "";
            display = &check.emplace(checkDisplay());
        }
    }
    if (display->problem == DisplayCheck::Problem::cannotOpen)
        return "cannot open the X display \"" + display->name +
               "\"; --headless draws on a private Xvfb instead";
    if (display->problem == DisplayCheck::Problem::refused)
        return displayProblemText(*display) + "; --headless draws on a private Xvfb instead";
    if (display->problem == DisplayCheck::Problem::noGlxVisual)
        return "the X display \"" + display->name +
               "\" offers no OpenGL (GLX) visual; --headless draws on a private Xvfb instead";
    return "";
}

int capture(const CaptureOptions& options)
{
    const bool video = options.stillsDirectory.empty();
    if (video && FfmpegEncoder::path().empty())
        return fail("ffmpeg is not installed; it comes in the Debian package ffmpeg (apt-get "
                    "install ffmpeg)");
    if (video) {
        const std::string refusal = existingOutputProblem(options);
        if (!refusal.empty())
            return fail(refusal);
    }
    catchStopSignals();
    ChildProcess privateServer;
    std::optional<DisplayCheck> display;  // closed before the private server ends
    const std::string displayProblem = prepareDisplay(options, privateServer, display);
    if (stopSignal() != 0)
        return stopped();
    if (!displayProblem.empty())
        return fail(displayProblem);
    endOnXFailures();

    // A capture plays nothing aloud: OpenAL's silent output, before anything opens a device, so
    // that no sound card is needed and none is disturbed. The tracks stay decoded in their buffers.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const UnixTime start = options.now.value_or(unixTimeNow());
    return video ? captureVideo(options, start) : captureStills(options, start);
}

}  // namespace

int main(int argc, char** argv)
{
    openClosedStandardStreams();  // first: no pipe or connection may become descriptor 0 to 2
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseCaptureOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quorel-capture: %s (see quorel-capture --help)\n",
                     parsed.error.c_str());
        return usageStatus;
    }
    if (parsed.options.help) {
        std::fputs(captureUsage().c_str(), stdout);
        return 0;
    }
    endRun(capture(parsed.options));
}
