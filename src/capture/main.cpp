// quorel-capture: the invitation rendered frame by frame, off-screen, into a video with its
// soundtrack in exact sync, or into still pictures. See captureUsage for the command line.
#include "CaptureOptions.hpp"
#include "CaptureStills.hpp"
#include "CaptureVideo.hpp"
#include "FfmpegPipe.hpp"
#include "StopSignals.hpp"

#include <chrono>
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
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return fail("no X display: a capture needs one; xvfb-run quorel-capture ... gives it a virtual one");

    // A capture plays nothing aloud: OpenAL's silent output, before anything opens a device, so
    // that no sound card is needed and none is disturbed. The tracks stay decoded in their buffers.
    setenv("ALSOFT_DRIVERS", "null", 1);
    catchStopSignals();
    const std::int64_t start = options.nowUnixNanoseconds.value_or(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    return video ? captureVideo(options, start) : captureStills(options, start);
}
