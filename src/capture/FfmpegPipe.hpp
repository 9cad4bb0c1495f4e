#pragma once

#include "CaptureOptions.hpp"

#include <SFML/Config.hpp>

#include <sys/types.h>
#include <sys/uio.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What ffmpeg is to make: the file, its container and the two streams fed to it.
struct EncoderSettings {
    std::string file;                 // written by ffmpeg; the caller renames it when done
    CaptureOptions::Container container;
    unsigned width, height, fps;
    unsigned sampleRate, channels;
};

// ffmpeg as a child process, fed raw RGBA frames on its standard input and 16-bit interleaved
// samples on a second pipe. A writer thread feeds both pipes from queues, so that the capture
// draws the next frame while ffmpeg takes the last one, and so that neither pipe can starve
// ffmpeg while the other is full: ffmpeg reads its inputs one after the other at its start.
// The frames live in a few buffers that go round: glReadPixels fills one while the thread sends
// the others. ffmpeg has its own process group, which keeps a Ctrl-C on the terminal for the
// capture alone, and writes its messages to a scratch file, so that a failure can be told in its
// own last lines.
class FfmpegPipe {
public:
    FfmpegPipe() = default;
    FfmpegPipe(const FfmpegPipe&) = delete;
    FfmpegPipe& operator=(const FfmpegPipe&) = delete;
    ~FfmpegPipe();

    // Whether ffmpeg is on the search path.
    static bool installed();
    bool start(const EncoderSettings& settings, std::string& error);
    // A free frame buffer of width x height x 4 bytes, waited for while all are queued; null if
    // ffmpeg has failed (error says why) or a stop signal came.
    std::uint8_t* freeFrame(std::string& error);
    // Queues the frame last handed out by freeFrame, rows bottom first as glReadPixels leaves them
    // (they are sent top row first), and the frame's samples.
    void queueFrame(const sf::Int16* samples, std::size_t count);
    // Sends what is queued, closes both pipes and waits for ffmpeg to finish the file.
    bool finish(std::string& error);
    // Stops ffmpeg at once; its file is left for the caller to remove.
    void abandon();

    // Seconds of processor time ffmpeg used, once it has finished.
    double encoderSeconds = 0.0;

private:
    void feed();  // the writer thread
    bool sendVideo();
    bool sendAudio();
    // ffmpeg's exit and its last lines, as one message; the child must have been waited for.
    std::string lastWords(const std::string& what) const;
    bool waitForExit(int& status);
    void stopWriter();
    // Closes both pipes (ffmpeg sees the end of its inputs); the writer must have stopped.
    void closePipes();

    EncoderSettings settings{};
    pid_t child = -1;
    int videoFd = -1;
    int audioFd = -1;
    int logFd = -1;

    std::thread writer;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::deque<std::size_t> freeBuffers;    // indices into buffers
    std::deque<std::size_t> queuedFrames;   // in frame order
    std::size_t handedOut = 0;              // the buffer freeFrame gave last
    std::vector<char> queuedAudio;
    bool closing = false;                   // no more frames come: send the rest, then close
    bool quitting = false;                  // abandon: stop at once
    bool broken = false;                    // a pipe broke: ffmpeg stopped reading
    bool writerDone = false;

    // The writer's own position in the frame and the samples it is sending.
    std::vector<struct iovec> rows;
    std::size_t nextRow = 0;
    std::size_t audioSent = 0;
};
