#include "Progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double refreshSeconds = 0.25;  // the progress line, at most four times a second

}  // namespace

Progress::Progress(std::int64_t expectedFrames, unsigned fps)
    : expectedFrames(expectedFrames), fps(fps), terminal(isatty(STDERR_FILENO) == 1),
      started(Clock::now()), lastShown(started)
{
}

double Progress::elapsed() const
{
    return std::chrono::duration<double>(Clock::now() - started).count();
}

void Progress::frameDone(std::int64_t framesDone)
{
    if (!terminal)
        return;
    const Clock::time_point now = Clock::now();
    // lastShown begins at the start time, so nothing is drawn in the first quarter second; later
    // calls return early until the interval has passed.
    if (std::chrono::duration<double>(now - lastShown).count() < refreshSeconds)
        return;
    lastShown = now;
    const double seconds = elapsed();
    const double rate = seconds > 0.0 ? static_cast<double>(framesDone) / seconds : 0.0;
    // The estimate may be short by a frame or two; the line never shows a frame beyond its end.
    const std::int64_t total = std::max(expectedFrames, framesDone);
    // With 300 of 900 frames done after 10 s the rate is 30 frames/s, and the remaining 600 take
    // 20 s.
    const double left = rate > 0.0 ? static_cast<double>(total - framesDone) / rate : 0.0;
    // The carriage return overwrites the previous line, and the trailing spaces cover the tail of
    // a slightly longer one.
    std::fprintf(stderr, "\rquorel-capture: frame %lld of %lld, %.1f frames/s, %.0f s left   ",
                 static_cast<long long>(framesDone), static_cast<long long>(total), rate, left);
    std::fflush(stderr);
}

void Progress::finish(const std::string& written, std::int64_t frames, const PhaseTimes& times,
                      const std::string& writingPhase, double ffmpegSeconds)
{
    const double seconds = elapsed();
    const double showSeconds = static_cast<double>(frames) / fps;
    const double speed = seconds > 0.0 ? showSeconds / seconds : 0.0;
    const auto share = [seconds](double phase) {
        return seconds > 0.0 ? 100.0 * phase / seconds : 0.0;
    };
    if (terminal)
        std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr,
                 "quorel-capture: wrote %s: %lld frames, %.2f s of show in %.2f s, %.2fx real time "
                 "(drawing %.0f%%, reading back %.0f%%, %s %.0f%%",
                 written.c_str(), static_cast<long long>(frames), showSeconds, seconds, speed,
                 share(times.drawing), share(times.readback), writingPhase.c_str(),
                 share(times.writing));
    if (ffmpegSeconds >= 0.0)
        std::fprintf(stderr, "; ffmpeg used %.1f s of processor time", ffmpegSeconds);
    std::fprintf(stderr, ")\n");
}
