// quorel-capture: the invitation rendered frame by frame, off-screen, into a video with its
// soundtrack in exact sync, or into still pictures. See captureUsage for the command line.
#include "CaptureOptions.hpp"
#include "CaptureStills.hpp"
#include "CaptureVideo.hpp"
#include "FfmpegPipe.hpp"
#include "StandardStreams.hpp"
#include "StopSignals.hpp"
#include "window/DisplayCheck.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int usageStatus = 2;

int fail(const std::string& message)
{
    std::fprintf(stderr, "quorel-capture: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    openClosedStandardStreams();  // first: no pipe or connection may become descriptor 0 to 2
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseCaptureOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quorel-capture: %s (see quorel-capture --help)\n", parsed.error.c_str());
        return usageStatus;
    }
    const CaptureOptions& options = parsed.options;
    if (options.help) {
        std::fputs(captureUsage().c_str(), stdout);
        return 0;
    }

    const bool video = options.stillsDirectory.empty();
    if (video && !FfmpegPipe::installed())
        return fail("ffmpeg is not installed; it comes in the Debian package ffmpeg (apt-get install ffmpeg)");
    // Before any window: the window library aborts without a display and crashes without GLX.
    const DisplayCheck display = checkDisplay();
    if (display.problem == DisplayCheck::Problem::cannotOpen)
        return fail("no X display" + (display.name.empty() ? std::string() : " at \"" + display.name + "\"") +
                    ": a capture draws off-screen but still needs one; "
                    "xvfb-run quorel-capture ... gives it a virtual one");
    if (display.problem == DisplayCheck::Problem::noGlxVisual)
        return fail("the X display \"" + display.name +
                    "\" offers no OpenGL (GLX) visual; xvfb-run quorel-capture ... gives one that does");

    // A capture plays nothing aloud: OpenAL's silent output, before anything opens a device, so
    // that no sound card is needed and none is disturbed. The tracks stay decoded in their buffers.
    setenv("ALSOFT_DRIVERS", "null", 1);
    catchStopSignals();
    const UnixTime start = options.now.value_or(unixTimeNow());
    return video ? captureVideo(options, start) : captureStills(options, start);
}
