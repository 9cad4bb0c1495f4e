#include "CaptureVideo.hpp"

#include "FfmpegPipe.hpp"
#include "FrameReadback.hpp"
#include "OffscreenShow.hpp"
#include "Progress.hpp"
#include "Soundtrack.hpp"
#include "StopSignals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int stateInformation = 8;  // the information screen, the show's last state

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frames the capture will take, for the progress line only: the intro up to the handover, the
// main track to its end, the frame that finds it stopped, and the hold.
std::int64_t expectedFrames(const Invitation& show, unsigned fps, std::int64_t holdFrames)
{
    constexpr std::int64_t introHeardSeconds = 4;  // the word reveal hands over at 4 s of the intro
    const std::int64_t rate = show.musicBuffer.getSampleRate();
    const std::int64_t musicSamples =
        static_cast<std::int64_t>(show.musicBuffer.getSampleCount() / show.musicBuffer.getChannelCount());
    const std::int64_t musicFrames = (musicSamples * fps + rate - 1) / rate;
    return introHeardSeconds * fps + musicFrames + 1 + holdFrames;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "quorel-capture: %s\n", message.c_str());
    return 1;
}

}  // namespace

int captureVideo(const CaptureOptions& options, const UnixTime& countdownStart)
{
    const std::string partial = options.output + ".partial";
    const int probe = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (probe < 0)
        return fail("cannot write " + partial + ": " + std::strerror(errno));
    close(probe);
    // From here on every way out but success removes the partial file.
    const auto failAndRemove = [&partial](const std::string& message) {
        std::remove(partial.c_str());
        return fail(message);
    };
    const auto stopped = [&partial, &options](FfmpegPipe& ffmpeg) {
        ffmpeg.abandon();
        std::remove(partial.c_str());
        std::fprintf(stderr, "\nquorel-capture: stopped; %s not written\n", options.output.c_str());
        return 128 + stopSignal();
    };

    OffscreenShow stage(options.width, options.height, options.fps, countdownStart);
    if (!stage.ready())
        return failAndRemove("the embedded tracks did not decode");
    Invitation& show = stage.show;

    std::string error;
    Soundtrack soundtrack(stage.clock);
    if (!soundtrack.follow(show.introClock, show.introBuffer, error) ||
        !soundtrack.follow(show.musicClock, show.musicBuffer, error))
        return failAndRemove(error);

    FfmpegPipe ffmpeg;
    const EncoderSettings settings{partial,      options.container,      options.width, options.height,
                                   options.fps, soundtrack.sampleRate, soundtrack.channels};
    if (!ffmpeg.start(settings, error))
        return failAndRemove(error);

    const std::int64_t holdFrames = options.hold.roundedFrames(options.fps);
    Progress progress(expectedFrames(show, options.fps, holdFrames), options.fps);
    std::vector<sf::Int16> samples;
    PhaseTimes times;
    std::int64_t informationFrames = 0;
    std::int64_t frame = 0;
    for (;; ++frame) {
        if (stopSignal() != 0)
            return stopped(ffmpeg);
        if (show.scene == stateInformation) {
            if (informationFrames == holdFrames)
                break;
            ++informationFrames;
        }
        stage.clock.frame = frame;

        Clock::time_point start = Clock::now();
        stage.drawFrame();
        finishDrawing();
        times.drawing += secondsSince(start);

        start = Clock::now();
        std::uint8_t* pixels = ffmpeg.freeFrame(error);
        times.encoding += secondsSince(start);
        if (pixels == nullptr) {
            if (stopSignal() != 0)
                return stopped(ffmpeg);
            ffmpeg.abandon();
            return failAndRemove(error);
        }

        start = Clock::now();
        readFrame(options.width, options.height, pixels);
        times.readback += secondsSince(start);
        soundtrack.samplesOfFrame(samples);
        ffmpeg.queueFrame(samples.data(), samples.size());

        start = Clock::now();
        stage.endFrame();
        times.drawing += secondsSince(start);
        progress.frameDone(frame + 1);
    }

    const Clock::time_point start = Clock::now();
    if (!ffmpeg.finish(error)) {
        if (stopSignal() != 0)
            return stopped(ffmpeg);
        return failAndRemove(error);
    }
    times.encoding += secondsSince(start);
    if (stopSignal() != 0)
        return stopped(ffmpeg);
    if (std::rename(partial.c_str(), options.output.c_str()) != 0)
        return failAndRemove("cannot rename " + partial + " to " + options.output + ": " + std::strerror(errno));
    progress.finish(options.output, frame, times, ffmpeg.encoderSeconds);
    return 0;
}
