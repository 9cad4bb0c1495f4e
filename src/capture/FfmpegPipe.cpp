/*
 * Feeds ffmpeg raw frames and sound samples through two pipes from a writer thread, so that
 * drawing and encoding overlap. After start(), the capture takes a buffer from freeFrame(), fills
 * it and hands it back with its samples in queueFrame(); feed() sends both and returns the buffer
 * to the free list. The queues and flags are shared under lock, and changed announces their
 * changes. finish() lets the writer drain everything and waits for ffmpeg, while abandon(), also
 * run by the destructor, drops what is queued and kills it.
 */
#include "FfmpegPipe.hpp"

#include "StopSignals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace {

constexpr int audioInputFd = 3;            // ffmpeg reads the samples as pipe:3
constexpr int videoPipeBytes = 1 << 20;    // a bigger pipe: fewer switches between the two processes
constexpr std::size_t frameBuffers = 4;    // frames in flight between glReadPixels and ffmpeg
constexpr int lastLinesShown = 5;          // of ffmpeg's messages, when it fails
constexpr const char* inputQueue = "64";  // packets ffmpeg buffers per input
// ffmpeg opens its inputs one after the other and, for the samples, waits for a whole first
// packet of a tenth of a second, which is frames ahead of what the capture has drawn: the pipe
// starts with a second of silence that ffmpeg cuts off again, to the sample, before encoding.
constexpr unsigned leadInSeconds = 1;
constexpr auto signalCheck = std::chrono::milliseconds(100);  // how soon a wait notices a signal

// ffmpeg applies options to the next input or output named, so the order matters: the frames are
// input 0, the samples input 1, as the two -map options expect, and the codec options stand before
// the output file.
std::vector<std::string> encoderArguments(const EncoderSettings& s)
{
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    std::vector<std::string> arguments = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", size, "-framerate", std::to_string(s.fps),
        "-thread_queue_size", inputQueue, "-i", "pipe:0",
        "-f", "s16le", "-ar", std::to_string(s.sampleRate), "-ac", std::to_string(s.channels),
        "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", inputQueue, "-i", "pipe:" + std::to_string(audioInputFd),
        "-map", "0:v", "-map", "1:a",
        "-af", "atrim=start_sample=" + std::to_string(leadInSeconds * s.sampleRate) + ",asetpts=PTS-STARTPTS"};
    std::vector<std::string> codecs;
    if (s.container == CaptureOptions::Container::mkv) {
        // Lossless: every frame an intra frame, in slices that encode in parallel; the alpha
        // channel, always opaque, is dropped.
        codecs = {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "24", "-slicecrc", "1",
                  "-pix_fmt", "bgr0", "-c:a", "flac", "-f", "matroska"};
    } else {
        // For upload: colours converted and tagged as HD video expects them (BT.709, video range).
        codecs = {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "libx264", "-profile:v", "high",
                  "-pix_fmt", "yuv420p", "-crf", "16", "-colorspace", "bt709", "-color_primaries", "bt709",
                  "-color_trc", "bt709", "-c:a", "aac", "-b:a", "256k", "-movflags", "+faststart", "-f", "mp4"};
    }
    arguments.insert(arguments.end(), codecs.begin(), codecs.end());
    arguments.push_back(s.file);
    return arguments;
}

}  // namespace

FfmpegPipe::~FfmpegPipe()
{
    abandon();
}

bool FfmpegPipe::installed()
{
    // A directory or a file without execute permission does not count, and the search goes on to
    // the next entry.
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/ffmpeg";
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool FfmpegPipe::start(const EncoderSettings& wanted, std::string& error)
{
    settings = wanted;
    char logName[] = "/tmp/quorel-capture-ffmpeg-XXXXXX";
    logFd = mkostemp(logName, O_CLOEXEC);
    if (logFd < 0) {
        error = std::string("cannot make a scratch file for ffmpeg's messages: ") + std::strerror(errno);
        return false;
    }
    unlink(logName);  // gone with the last descriptor

    int video[2], audio[2];
    // Close-on-exec keeps the write ends out of ffmpeg: if it held one itself, it would never see
    // the end of that input.
    if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0) {
        error = std::string("cannot make the pipes to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    fcntl(video[1], F_SETPIPE_SZ, videoPipeBytes);  // only a speed-up: its failure changes nothing else

    // The actions run in this order in the child. The copies made by dup2 stay open across exec,
    // and the last action closes everything from descriptor 4 up.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, audio[0], audioInputFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, audioInputFd + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals and the mask would be inherited across exec, so both are reset. A process
    // group of its own keeps a terminal's Ctrl-C from reaching ffmpeg directly.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    const std::vector<std::string> arguments = encoderArguments(settings);
    // The pointers lead into arguments, which must stay unchanged until the spawn is done.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The capture must not keep the read ends: with a reader left open here, a dead ffmpeg would
    // show up as a full pipe and not as a broken one.
    close(video[0]);
    close(audio[0]);
    videoFd = video[1];
    audioFd = audio[1];
    // posix_spawnp returns the error number itself and does not report through errno. The pid goes
    // back to -1 so that abandon() has nothing to kill.
    if (spawned != 0) {
        child = -1;
        error = std::string("cannot start ffmpeg: ") + std::strerror(spawned);
        return false;
    }
    // The writer never blocks in a write: it waits in poll, on whichever pipe has room.
    fcntl(videoFd, F_SETFL, fcntl(videoFd, F_GETFL) | O_NONBLOCK);
    fcntl(audioFd, F_SETFL, fcntl(audioFd, F_GETFL) | O_NONBLOCK);

    const std::size_t frameBytes = std::size_t(settings.width) * settings.height * 4;
    // Allocated once and reused for the whole recording; at 3840x2160 a frame is 33,177,600 bytes,
    // so the four take about 133 MB.
    buffers.assign(frameBuffers, std::vector<std::uint8_t>(frameBytes));
    for (std::size_t i = 0; i < frameBuffers; ++i)
        freeBuffers.push_back(i);
    // The lead-in of silence: at 44100 Hz in stereo, 1 * 44100 * 2 * 2 = 176,400 zero bytes. The
    // writer does not run yet, so no lock is needed.
    queuedAudio.assign(std::size_t(leadInSeconds) * settings.sampleRate * settings.channels * sizeof(sf::Int16), 0);
    // Started last, since the writer uses the descriptors, buffers and queues at once.
    writer = std::thread(&FfmpegPipe::feed, this);
    return true;
}

// Waits until a buffer is free, which also holds the capture back to ffmpeg's pace. Returns null
// with error untouched after a stop signal, and null with a message if a pipe broke.
std::uint8_t* FfmpegPipe::freeFrame(std::string& error)
{
    std::unique_lock<std::mutex> guard(lock);
    while (freeBuffers.empty() && !broken) {
        if (stopSignal() != 0)
            return nullptr;
        // A signal does not notify the condition, so the wait is cut into pieces of 100 ms.
        changed.wait_for(guard, signalCheck);
    }
    if (broken) {
        // stopWriter() takes the same lock and joins a thread that may need it, so holding it here
        // would deadlock.
        guard.unlock();
        error = "ffmpeg stopped reading";
        int status = 0;
        stopWriter();
        closePipes();
        // ffmpeg is waited for before its log is read, so that its last messages are in it.
        if (waitForExit(status)) {
            if (WIFEXITED(status))
                error += " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
            else if (WIFSIGNALED(status))
                error += " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
        }
        error = lastWords(error);
        return nullptr;
    }
    // Only one buffer can be out at a time: queueFrame() queues whatever handedOut names, so it
    // must be called before the next freeFrame().
    handedOut = freeBuffers.front();
    freeBuffers.pop_front();
    return buffers[handedOut].data();
}

// count is in single values, not in values per channel: a 60th of a second at 44100 Hz in stereo
// is 735 * 2 = 1470 values, or 2940 bytes. They are copied, so the caller may reuse its array.
void FfmpegPipe::queueFrame(const sf::Int16* samples, std::size_t count)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        const char* bytes = reinterpret_cast<const char*>(samples);
        queuedAudio.insert(queuedAudio.end(), bytes, bytes + count * sizeof(sf::Int16));
        queuedFrames.push_back(handedOut);
    }
    changed.notify_all();
}

// Sends as much of the oldest queued frame as the pipe takes; true unless the pipe broke.
bool FfmpegPipe::sendVideo()
{
    std::size_t buffer;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The frame stays at the front of the queue while it is being sent. Only the writer
        // removes it, so its pixels can be read without the lock.
        buffer = queuedFrames.front();
    }
    const std::size_t rowBytes = std::size_t(settings.width) * 4;
    if (nextRow == 0) {  // a new frame: its rows, top row first
        rows.resize(settings.height);
        // The buffer holds the bottom row first, so the list runs backwards: with 1080 rows, entry
        // 0 points at row 1079.
        std::uint8_t* pixels = buffers[buffer].data();
        for (unsigned row = 0; row < settings.height; ++row)
            rows[row] = iovec{pixels + rowBytes * (settings.height - 1 - row), rowBytes};
    }
    // writev refuses more than IOV_MAX pieces in one call; with a limit of 1024, 2160 rows need at
    // least three calls.
    const int count = static_cast<int>(std::min<std::size_t>(IOV_MAX, rows.size() - nextRow));
    const ssize_t written = writev(videoFd, &rows[nextRow], count);
    // A full pipe or an interrupted call is no break; feed() polls and tries again.
    if (written < 0)
        return errno == EAGAIN || errno == EINTR;
    // Whole rows are counted off first: with rows of 7680 bytes, 20000 written bytes are two rows
    // and 4640 bytes of the third, of which 3040 remain.
    std::size_t left = static_cast<std::size_t>(written);
    while (left > 0 && left >= rows[nextRow].iov_len)
        left -= rows[nextRow++].iov_len;
    if (left > 0) {
        rows[nextRow].iov_base = static_cast<char*>(rows[nextRow].iov_base) + left;
        rows[nextRow].iov_len -= left;
    }
    // The buffer becomes free only after its last row has gone out; until then the capture must
    // not draw over it.
    if (nextRow == rows.size()) {
        nextRow = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            queuedFrames.pop_front();
            freeBuffers.push_back(buffer);
        }
        changed.notify_all();
    }
    return true;
}

bool FfmpegPipe::sendAudio()
{
    // Held during the write because queueFrame() may move the samples in memory as it appends. The
    // pipe does not block, so the capture is not kept waiting for ffmpeg.
    std::lock_guard<std::mutex> guard(lock);
    const ssize_t written = write(audioFd, queuedAudio.data() + audioSent, queuedAudio.size() - audioSent);
    if (written < 0)
        return errno == EAGAIN || errno == EINTR;
    audioSent += static_cast<std::size_t>(written);
    // Sent bytes stay at the front until all have gone out; audioSent marks where the unsent ones
    // begin.
    if (audioSent == queuedAudio.size()) {
        queuedAudio.clear();
        audioSent = 0;
    }
    return true;
}

// The writer thread: sleeps until there is something to send or an end is asked for, then serves
// whichever pipe has room. quitting leaves at once with the queues unsent, while closing goes on
// until both are drained.
void FfmpegPipe::feed()
{
    for (;;) {
        bool videoWaiting, audioWaiting, finishing;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [this] {
                return quitting || closing || !queuedFrames.empty() || audioSent < queuedAudio.size();
            });
            if (quitting)
                break;
            videoWaiting = !queuedFrames.empty();
            audioWaiting = audioSent < queuedAudio.size();
            finishing = closing;
        }
        // At the end each pipe closes as soon as it is drained: the video encoder gives up the
        // frames it holds for look-ahead only at the end of its input, and until then ffmpeg may
        // take no more samples.
        if (finishing && !videoWaiting && videoFd >= 0) {
            close(videoFd);
            videoFd = -1;
        }
        if (finishing && !audioWaiting && audioFd >= 0) {
            close(audioFd);
            audioFd = -1;
        }
        if (videoFd < 0 && audioFd < 0)
            break;
        // A pipe with nothing to send is still watched, since poll reports errors even when no
        // event is asked for. A closed one has descriptor -1, which poll skips.
        pollfd pipes[2] = {{videoFd, static_cast<short>(videoWaiting ? POLLOUT : 0), 0},
                           {audioFd, static_cast<short>(audioWaiting ? POLLOUT : 0), 0}};
        // The time limit brings the loop back to the flags and to newly queued data while a pipe
        // stays full. After an interruption revents are still 0, so nothing is sent in that round.
        if (poll(pipes, 2, static_cast<int>(signalCheck.count())) < 0 && errno != EINTR)
            pipes[0].revents = pipes[1].revents = POLLERR;
        const bool videoBroken = (pipes[0].revents & (POLLERR | POLLHUP)) != 0;
        const bool audioBroken = (pipes[1].revents & (POLLERR | POLLHUP)) != 0;
        bool ok = !videoBroken && !audioBroken;
        if (ok && (pipes[0].revents & POLLOUT))
            ok = sendVideo();
        if (ok && (pipes[1].revents & POLLOUT))
            ok = sendAudio();
        if (!ok) {
            std::lock_guard<std::mutex> guard(lock);
            broken = true;
            break;
        }
    }
    {
        // Reached from every way out of the loop, a broken pipe included, so finish() cannot wait
        // forever for a writer that has gone.
        std::lock_guard<std::mutex> guard(lock);
        writerDone = true;
    }
    changed.notify_all();
}

// Must be called without the lock. Calling it again does no harm, as a thread that was joined or
// never started is not joinable.
void FfmpegPipe::stopWriter()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        quitting = true;
    }
    changed.notify_all();
    if (writer.joinable())
        writer.join();
}

// Only for use once the writer has been joined, because feed() uses and closes the descriptors
// without the lock. Setting them to -1 keeps a second call from closing numbers that have since
// been reused.
void FfmpegPipe::closePipes()
{
    if (videoFd >= 0)
        close(videoFd);
    if (audioFd >= 0)
        close(audioFd);
    videoFd = audioFd = -1;
}

bool FfmpegPipe::waitForExit(int& status)
{
    for (;;) {
        // Asks without blocking and sleeps 5 ms between tries, so that a stop signal is noticed.
        // On false, child keeps its pid and abandon() can still kill it.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            child = -1;
            return true;
        }
        if (done < 0 && errno != EINTR)
            return false;
        if (stopSignal() != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string FfmpegPipe::lastWords(const std::string& what) const
{
    std::string log;
    char chunk[4096];
    for (off_t at = 0;;) {
        // Reads at its own offset: ffmpeg's standard error shares the file offset, and a plain
        // read would move the place where it writes next.
        const ssize_t got = pread(logFd, chunk, sizeof chunk, at);
        if (got <= 0)
            break;
        log.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    std::deque<std::string> last;
    std::stringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        last.push_back(line);
        // Only the newest lines are kept: of eight non-empty ones, the fourth to the eighth are
        // shown.
        if (last.size() > lastLinesShown)
            last.pop_front();
    }
    if (last.empty())
        return what + ", saying nothing";
    std::string message = what + ":";
    for (const std::string& shown : last)
        message += "\n  ffmpeg: " + shown;
    return message;
}

// Asks the writer to drain both queues and close the pipes, then waits for ffmpeg to complete the
// file. After a stop signal it returns with the writer and ffmpeg possibly still running;
// abandon() ends them.
bool FfmpegPipe::finish(std::string& error)
{
    {
        std::unique_lock<std::mutex> guard(lock);
        closing = true;
        changed.notify_all();
        while (!writerDone) {
            if (stopSignal() != 0) {
                error = "stopped";
                return false;
            }
            changed.wait_for(guard, signalCheck);
        }
    }
    writer.join();
    closePipes();
    int status = 0;
    if (!waitForExit(status)) {
        error = "stopped";
        return false;
    }
    rusage usage{};
    // Counts only children that have been waited for, so it must follow waitForExit(); it is the
    // sum over all of them, user and system time together.
    getrusage(RUSAGE_CHILDREN, &usage);
    encoderSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A broken pipe is a failure even with exit status 0, since ffmpeg then did not take
    // everything. The writer has been joined, so broken can be read without the lock.
    if (broken || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = lastWords(WIFEXITED(status) ? "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                            : "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)));
        return false;
    }
    return true;
}

void FfmpegPipe::abandon()
{
    // The order matters: the writer must be gone before its descriptors are closed, and ffmpeg is
    // killed and waited for so that no zombie stays behind. After a successful finish() only the
    // log is left to close, and a second call finds nothing to do.
    stopWriter();
    closePipes();
    if (child > 0) {
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        child = -1;
    }
    if (logFd >= 0)
        close(logFd);
    logFd = -1;
}
