#include "CaptureVideo.hpp"

#include "FfmpegEncoder.hpp"
#include "FrameLoop.hpp"
#include "FrameReader.hpp"
#include "Failure.hpp"
#include "OffscreenShow.hpp"
#include "Progress.hpp"
#include "ScratchFile.hpp"
#include "Soundtrack.hpp"
#include "StopSignals.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

// What the show did against the plan, or "" when it kept to it.
std::string timelineProblem(const TimelinePlan& plan, std::int64_t handover, std::int64_t information)
{
    if (handover == plan.handoverFrame && information == plan.informationFrame)
        return "";
    return "the show's timeline left the soundtrack's plan: the main track started at frame " +
           std::to_string(handover) + " (planned " + std::to_string(plan.handoverFrame) +
           "), the information screen at frame " + std::to_string(information) + " (planned " +
           std::to_string(plan.informationFrame) + ")";
}

// Each frame drawn goes to ffmpeg; the information screen is recorded for holdFrames frames.
class VideoFrames : public FrameLoop {
public:
    VideoFrames(OffscreenShow& recording, FrameReader& reader, Progress& progress, PhaseTimes& times,
                FfmpegEncoder& ffmpeg, std::int64_t holdFrames)
        : FrameLoop(recording, reader, progress, times), ffmpeg(ffmpeg), holdFrames(holdFrames)
    {
    }

    std::int64_t handover = -1, information = -1;  // the frames that moved the show there

private:
    bool wants(std::int64_t) override
    {
        if (recording.show.scene != stateInfo)
            return true;
        if (heldFrames == holdFrames)
            return false;
        ++heldFrames;
        return true;
    }

    std::optional<int> take(std::int64_t frame) override
    {
        if (handover < 0 && recording.show.scene >= stateRefusalWords)  // the main track has started
            handover = frame;
        if (information < 0 && recording.show.scene == stateInfo)
            information = frame;
        const FramePicture& picture = readBack();
        const PhaseTimer timer(times.writing);
        std::string error;
        if (!ffmpeg.send(picture, error))
            return stopSignal() != 0 ? stopped() : fail(error);
        return std::nullopt;
    }

    FfmpegEncoder& ffmpeg;
    const std::int64_t holdFrames;
    std::int64_t heldFrames = 0;
};

}  // namespace

int captureVideo(const CaptureOptions& options, const UnixTime& countdownStart)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(options.output, ignored))
        return fail("cannot write " + options.output + ": it is a directory");
    std::string error;
    ScratchFile video, sound;
    if (!video.create(options.output, ".partial", error) || !sound.create(options.output, ".sound", error))
        return fail(error);

    const Scale scale = *options.scale;
    FrameReader reader(scale, options.width, options.height);
    OffscreenShow recording(reader.windowWidth(), reader.windowHeight(), options.fps, countdownStart);
    if (!recording.ready())
        return fail("the embedded tracks did not decode");
    Invitation& show = recording.show;

    const std::int64_t holdFrames = options.hold.roundedFrames(options.fps);
    const TimelinePlan plan = planTimeline(options.fps, show.musicBuffer, holdFrames);
    if (!writeSoundtrack(sound.path(), show.introBuffer, show.musicBuffer, plan, options.fps, error))
        return fail(error);

    FfmpegEncoder ffmpeg;
    const EncoderSettings settings{video.path(),        options.container,     scale,
                                   options.width,       options.height,        options.fps,
                                   sound.path(),        show.musicBuffer.getSampleRate(),
                                   show.musicBuffer.getChannelCount()};
    if (!ffmpeg.start(settings, error))
        return fail(error);

    Progress progress(plan.frames, options.fps);
    PhaseTimes times;
    VideoFrames frames(recording, reader, progress, times, ffmpeg, holdFrames);
    if (const std::optional<int> status = frames.run(plan.frames))  // as long as its soundtrack
        return *status;
    const std::string problem = timelineProblem(plan, frames.handover, frames.information);
    if (!problem.empty())
        return fail(problem);

    {
        const PhaseTimer timer(times.writing);
        if (!ffmpeg.finish(error))
            return stopSignal() != 0 ? stopped() : fail(error);
    }
    if (stopSignal() != 0)
        return stopped();
    if (!video.publish(error))
        return fail(error);
    progress.finish(options.output, frames.framesDrawn(), times, "waiting on ffmpeg", ffmpeg.processorSeconds);
    return 0;
}
