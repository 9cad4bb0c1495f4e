#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Where a capture's wall time went, in seconds.
struct PhaseTimes {
    double drawing = 0.0;   // the scenes, the clear and the rasterising they cause
    double readback = 0.0;  // glReadPixels and the enlargement
    double writing = 0.0;   // waiting on ffmpeg to take the frames and finish; stills: the PNGs
};

// Adds the wall time of its own life to one phase.
class PhaseTimer {
public:
    explicit PhaseTimer(double& phase) : phase(phase), start(Clock::now()) {}
    ~PhaseTimer() { phase += std::chrono::duration<double>(Clock::now() - start).count(); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    double& phase;
    const Clock::time_point start;
};

// The capture's report on standard error. On a terminal a line that keeps itself up to date
// (frame k of N, frames per second, time left); in every case one summary line at the end.
class Progress {
public:
    // expectedFrames: the frames the capture will take.
    Progress(std::int64_t expectedFrames, unsigned fps);

    void frameDone(std::int64_t framesDone);
    // The summary: what was written, how many frames, how long it took, how fast against the
    // show's own time, and each phase's share; writingPhase names the third phase; processor
    // seconds of ffmpeg, negative when there was none.
    void finish(const std::string& written, std::int64_t frames, const PhaseTimes& times,
                const std::string& writingPhase, double ffmpegSeconds);

private:
    using Clock = std::chrono::steady_clock;
    double elapsed() const;

    const std::int64_t expectedFrames;
    const unsigned fps;
    const bool terminal;
    const Clock::time_point started;
    Clock::time_point lastShown;
};
