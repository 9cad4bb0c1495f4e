#include "CaptureVideo.hpp"

#include "Failure.hpp"
#include "FfmpegEncoder.hpp"
#include "FrameLoop.hpp"
#include "FrameReader.hpp"
#include "OffscreenShow.hpp"
#include "Progress.hpp"
#include "ScratchFile.hpp"
#include "Soundtrack.hpp"
#include "StopSignals.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

std::string existingOutputProblem(const CaptureOptions& options)
{
    struct stat existing {};
    if (lstat(options.output.c_str(), &existing) != 0)
        return "";
    if (S_ISDIR(existing.st_mode))
        return "cannot write " + options.output + ": it is a directory";
    if (!options.force)
        return options.output + " exists; --force replaces it";
    // Write bits, not access(): the capture run as root may write anything, and still leaves a
    // file that its owner made read-only alone.
    const bool readOnly = stat(options.output.c_str(), &existing) == 0 &&
                          ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                           access(options.output.c_str(), W_OK) != 0);
    if (readOnly)
        return options.output + " is read-only; it is not replaced, even with --force";
    return "";
}

namespace {

// What the show did against the plan, or "" when it kept to it.
std::string timelineProblem(const TimelinePlan& plan, std::int64_t handover,
                            std::int64_t information)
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
    VideoFrames(OffscreenShow& recording, FrameReader& reader, Progress& progress,
                PhaseTimes& times, FfmpegEncoder& ffmpeg, std::int64_t holdFrames)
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
        if (handover < 0 &&
            recording.show.scene >= stateRefusalWords)  // the main track has started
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
    std::string error;
    ScratchFile video, sound;
    if (!video.create(options.output, ".partial", error) ||
        !sound.create(options.output, ".sound", error))
        return fail(error);

    const Scale scale = *options.scale;
    FrameReader reader(scale, options.width, options.height);
    OffscreenShow recording(reader.windowWidth(), reader.windowHeight(), options.fps,
                            countdownStart);
    if (!recording.ready())
        return fail("the embedded tracks did not decode");
    Invitation& show = recording.show;

    const std::int64_t holdFrames = options.hold.roundedFrames(options.fps);
    const TimelinePlan plan = planTimeline(options.fps, show.musicBuffer, holdFrames);
    if (!writeSoundtrack(sound.path(), show.introBuffer, show.musicBuffer, plan, options.fps,
                         error))
        return fail(error);

    FfmpegEncoder ffmpeg;
    const EncoderSettings settings{video.path(),
                                   options.container,
                                   scale,
                                   options.width,
                                   options.height,
                                   options.fps,
                                   sound.path(),
                                   show.musicBuffer.getSampleRate(),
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
    if (!video.publish(error,
                       options.force ? ScratchFile::Replace::always : ScratchFile::Replace::never))
        return fail(error);
    progress.finish(options.output, frames.framesDrawn(), times, "waiting on ffmpeg",
                    ffmpeg.processorSeconds);
    return 0;
}
