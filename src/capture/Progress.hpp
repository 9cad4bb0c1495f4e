#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Where a capture's wall time went, in seconds.
struct PhaseTimes {
    double drawing = 0.0;   // the scenes, the clear and the rasterising they cause
    double readback = 0.0;  // glReadPixels
    double encoding = 0.0;  // waiting for ffmpeg to take a frame and finish the file; stills: PNGs
};

// The capture's report on standard error. On a terminal a line that keeps itself up to date
// (frame k of N, frames per second, time left); in every case one summary line at the end.
class Progress {
public:
    // expectedFrames: the frames the capture will take, as far as they can be told beforehand.
    Progress(std::int64_t expectedFrames, unsigned fps);

    void frameDone(std::int64_t framesDone);
    // The summary: what was written, how many frames, how long it took, how fast, and where the
    // time went; encoderSeconds is ffmpeg's processor time, negative when there was no ffmpeg.
    void finish(const std::string& written, std::int64_t frames, const PhaseTimes& times, double encoderSeconds);

private:
    using Clock = std::chrono::steady_clock;
    double elapsed() const;

    const std::int64_t expectedFrames;
    const unsigned fps;
    const bool terminal;
    const Clock::time_point started;
    Clock::time_point lastShown;
};
