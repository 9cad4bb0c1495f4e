#include "FrameLoop.hpp"

#include "Failure.hpp"
#include "StopSignals.hpp"

FrameLoop::FrameLoop(OffscreenShow& recording, FrameReader& reader, Progress& progress,
                     PhaseTimes& times)
    : recording(recording), times(times), reader(reader), progress(progress)
{
}

std::optional<int> FrameLoop::run(std::int64_t frames)
{
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        if (stopSignal() != 0)
            return stopped();
        if (!wants(frame))
            return std::nullopt;
        recording.clock.frame = frame;
        {
            const PhaseTimer timer(times.drawing);
            recording.drawFrame();
            FrameReader::finishDrawing();
        }
        if (const std::optional<int> status = take(frame))
            return status;
        {
            const PhaseTimer timer(times.drawing);
            recording.endFrame();
        }
        drawn = frame + 1;
        progress.frameDone(drawn);
    }
    if (stopSignal() != 0)
        return stopped();
    return std::nullopt;
}

const FramePicture& FrameLoop::readBack()
{
    const PhaseTimer timer(times.readback);
    return reader.read();
}
