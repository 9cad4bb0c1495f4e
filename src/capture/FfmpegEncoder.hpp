#pragma once

#include "CaptureOptions.hpp"
#include "ChildProcess.hpp"
#include "FrameReader.hpp"

#include <string>

// What ffmpeg is to make: the file, its container, the frames' size and rate, and the soundtrack
// file that goes with them.
struct EncoderSettings {
    std::string file;  // absolute; written by ffmpeg, renamed by the caller when done
    CaptureOptions::Container container;
    Scale scale;
    unsigned width, height, fps;
    std::string soundFile;  // absolute: raw 16-bit little-endian samples
    unsigned sampleRate, channels;
};

// ffmpeg as a helper process: the soundtrack is an ordinary input file, and the frames go one
// after the other through a single blocking pipe on its standard input. A wait on the pipe looks
// every second at the stop signals and at ffmpeg, so that a capture never hangs on an ffmpeg that
// has ended, stopped reading or never read at all.
class FfmpegEncoder {
public:
    FfmpegEncoder() = default;
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;
    ~FfmpegEncoder();

    static std::string path() { return ChildProcess::find("ffmpeg"); }

    bool start(const EncoderSettings& settings, std::string& error);
    // Sends one frame, top row first; false if a stop signal came (error empty) or ffmpeg failed.
    bool send(const FramePicture& picture, std::string& error);
    // Ends the input and waits for ffmpeg to finish the file; false as send.
    bool finish(std::string& error);

    // ffmpeg's processor seconds, known once it has finished.
    double processorSeconds = 0.0;

private:
    // Why ffmpeg took no more, once it has ended or stalled.
    std::string whyItStopped();

    ChildProcess ffmpeg;
    EncoderSettings settings{};
    int pipeFd = -1;
};
