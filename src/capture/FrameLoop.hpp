#pragma once

#include "FrameReader.hpp"
#include "OffscreenShow.hpp"
#include "Progress.hpp"

#include <cstdint>
#include <optional>

// The capture's one frame loop, for the video and the stills: frame n is drawn at show time
// n/fps, every frame from 0 on (the hello line moves once per frame drawn, so none may be
// skipped), a stop signal is looked for before each frame and after the last, and the progress
// line follows the frames. What becomes of a drawn frame is the recording's own (take).
class FrameLoop {
public:
    FrameLoop(OffscreenShow& recording, FrameReader& reader, Progress& progress, PhaseTimes& times);
    virtual ~FrameLoop() = default;
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Draws frames 0 to frames - 1, or fewer where wants ends the loop first. Returns nothing
    // when the loop ran to its end, else the exit status that ended it (a failure or a stop).
    std::optional<int> run(std::int64_t frames);
    // The frames drawn and taken by run.
    std::int64_t framesDrawn() const { return drawn; }

protected:
    // Before frame n is drawn: false ends the loop there, the frame not drawn.
    virtual bool wants(std::int64_t frame) = 0;
    // With frame n drawn, still on the back buffer: nothing to go on, or the exit status that
    // ends the loop.
    virtual std::optional<int> take(std::int64_t frame) = 0;
    // The drawn frame read back, timed as reading back; valid until the next read.
    const FramePicture& readBack();

    OffscreenShow& recording;
    PhaseTimes& times;

private:
    FrameReader& reader;
    Progress& progress;
    std::int64_t drawn = 0;
};
