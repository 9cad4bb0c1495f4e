#include "FfmpegEncoder.hpp"

#include "StopSignals.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

constexpr int pipeBytes = 1 << 20;  // a bigger pipe: fewer switches between the two processes
// Visually lossless for the show's flat colours and hard edges: CRF 12 to 18 differ by less than
// a tenth of a level on average from the lossless frames at 3840x2160, and 16 is the quicker.
const char* const crf = "16";

std::vector<std::string> encoderArguments(const EncoderSettings& s)
{
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    std::vector<std::string> arguments = {"ffmpeg",      "-hide_banner",
                                          "-nostdin",    "-loglevel",
                                          "error",       "-y",
                                          "-f",          "rawvideo",
                                          "-pix_fmt",    "bgra",
                                          "-video_size", size,
                                          "-framerate",  std::to_string(s.fps),
                                          "-i",          "pipe:0",
                                          "-f",          "s16le",
                                          "-ar",         std::to_string(s.sampleRate),
                                          "-ac",         std::to_string(s.channels),
                                          "-i",          "file:" + s.soundFile,
                                          "-map",        "0:v",
                                          "-map",        "1:a"};
    std::vector<std::string> codecs;
    if (s.container == CaptureOptions::Container::mkv) {
        // Lossless: every frame an intra frame, in slices that encode in parallel; the alpha
        // channel, always opaque, is dropped.
        codecs = {"-c:v",      "ffv1", "-level",   "3",    "-g",   "1",    "-slices", "24",
                  "-slicecrc", "1",    "-pix_fmt", "bgr0", "-c:a", "flac", "-f",      "matroska"};
    } else {
        // For upload, converted and tagged as HD video expects (BT.709, video range); the level is
        // the one x264 sets from the size and rate (5.2 for 3840x2160 at 60 fps). An exact
        // enlargement keeps its colour at every pixel (High 4:4:4): at 3x, 4:2:0's 2x2 colour
        // blocks straddle the canvas pixels and smear every coloured edge, which an upload site's
        // own 4:2:0 then smears again. Smooth pictures are soft anyway and take 4:2:0, which
        // every player decodes.
        const bool exact = s.scale == Scale::exact;
        codecs = {"-vf",
                  "scale=out_color_matrix=bt709:out_range=tv",
                  "-c:v",
                  "libx264",
                  "-profile:v",
                  exact ? "high444" : "high",
                  "-pix_fmt",
                  exact ? "yuv444p" : "yuv420p",
                  "-crf",
                  crf,
                  "-colorspace",
                  "bt709",
                  "-color_primaries",
                  "bt709",
                  "-color_trc",
                  "bt709",
                  "-c:a",
                  "aac",
                  "-b:a",
                  "256k",
                  "-movflags",
                  "+faststart",
                  "-f",
                  "mp4"};
    }
    arguments.insert(arguments.end(), codecs.begin(), codecs.end());
    arguments.push_back("file:" + s.file);  // never read as a protocol, whatever the name
    return arguments;
}

}  // namespace

FfmpegEncoder::~FfmpegEncoder()
{
    if (pipeFd >= 0)
        close(pipeFd);
}

bool FfmpegEncoder::start(const EncoderSettings& wanted, std::string& error)
{
    settings = wanted;
    ffmpeg.name = "ffmpeg";
    int frames[2];
    if (pipe2(frames, O_CLOEXEC) != 0) {
        error = std::string("cannot make the pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    fcntl(frames[1], F_SETPIPE_SZ, pipeBytes);  // only a speed-up: its failure changes nothing else
    const bool started =
        ffmpeg.start(path(), encoderArguments(settings), frames[0], -1, SIGKILL, error);
    close(frames[0]);
    pipeFd = frames[1];
    return started;
}

std::string FfmpegEncoder::whyItStopped()
{
    if (!ffmpeg.waitForEnd())  // it has closed its input: its last words and its end follow at once
        ffmpeg.stop();
    return ffmpeg.lastWords("ffmpeg stopped reading (" + ffmpeg.status() + ")");
}

bool FfmpegEncoder::send(const FramePicture& picture, std::string& error)
{
    const std::size_t rowBytes = std::size_t(picture.width) * 4;
    std::vector<iovec> rows(picture.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = iovec{const_cast<std::uint8_t*>(picture.rows[i]), rowBytes};

    const SecondTicks ticks;
    ffmpeg.watch();
    for (std::size_t next = 0; next < rows.size();) {
        const int count = static_cast<int>(std::min<std::size_t>(IOV_MAX, rows.size() - next));
        const ssize_t written = writev(pipeFd, &rows[next], count);
        if (written > 0) {
            ffmpeg.watch();
            std::size_t left = static_cast<std::size_t>(written);
            while (left > 0 && left >= rows[next].iov_len)
                left -= rows[next++].iov_len;
            if (left > 0) {
                rows[next].iov_base = static_cast<char*>(rows[next].iov_base) + left;
                rows[next].iov_len -= left;
            }
            continue;
        }
        if (written < 0 && errno != EINTR) {  // EPIPE: ffmpeg has closed its input
            error = whyItStopped();
            return false;
        }
        if (stopSignal() != 0)
            return false;
        if (ffmpeg.ended()) {
            error = whyItStopped();
            return false;
        }
        if (ffmpeg.stalled()) {
            error = ffmpeg.lastWords("ffmpeg took no frame and did no work for " +
                                     std::to_string(static_cast<int>(ChildProcess::stallSeconds)) +
                                     " s");
            ffmpeg.stop();
            return false;
        }
    }
    return true;
}

bool FfmpegEncoder::finish(std::string& error)
{
    close(pipeFd);
    pipeFd = -1;
    if (!ffmpeg.waitForEnd()) {
        if (stopSignal() != 0)
            return false;
        error = ffmpeg.lastWords("ffmpeg did no work for " +
                                 std::to_string(static_cast<int>(ChildProcess::stallSeconds)) +
                                 " s after the last frame");
        ffmpeg.stop();
        return false;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    processorSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!ffmpeg.succeeded()) {
        error = ffmpeg.lastWords("ffmpeg failed (" + ffmpeg.status() + ")");
        return false;
    }
    struct stat written {};
    if (stat(settings.file.c_str(), &written) != 0 || written.st_size == 0) {
        error = ffmpeg.lastWords("ffmpeg ended without writing the video");
        return false;
    }
    return true;
}
