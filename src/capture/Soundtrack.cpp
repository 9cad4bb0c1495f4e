#include "Soundtrack.hpp"

#include "FrameClock.hpp"
#include "ShowTiming.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The word reveal hands over at a whole second of the intro: at any rate one frame starts there.
constexpr std::int64_t introHeardSeconds = static_cast<std::int64_t>(handoverSeconds);
static_assert(introHeardSeconds == handoverSeconds, "the plan needs a handover on a whole second");

// getSampleCount counts every channel's samples: 88200 in stereo are 44100 sample frames. The
// buffer must be loaded, since an empty one may have no channels to divide by.
std::int64_t sampleFrames(const sf::SoundBuffer& buffer)
{
    return static_cast<std::int64_t>(buffer.getSampleCount() / buffer.getChannelCount());
}

// Copies the track's sample frames [0, count) to out from sample frame at on, as far as both go.
void place(std::vector<sf::Int16>& out, const sf::SoundBuffer& track, std::int64_t at,
           std::int64_t count)
{
    const std::size_t channels = track.getChannelCount();
    const std::int64_t fits = static_cast<std::int64_t>(out.size() / channels) - at;
    const std::int64_t copied =
        std::max<std::int64_t>(0, std::min({count, sampleFrames(track), fits}));
    std::copy_n(track.getSamples(), copied * channels, out.begin() + at * channels);
}

// A write may take only part of the bytes or be interrupted by a signal, so it goes on from where
// the last one stopped.
bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

TimelinePlan planTimeline(unsigned fps, const sf::SoundBuffer& music, std::int64_t holdFrames)
{
    const std::int64_t rate = music.getSampleRate();
    const std::int64_t musicFrames =
        (sampleFrames(music) * fps + rate - 1) / rate;  // until it has played out
    TimelinePlan plan;
    plan.handoverFrame = introHeardSeconds * fps;
    plan.informationFrame = plan.handoverFrame + musicFrames;
    plan.frames = plan.informationFrame + 1 + holdFrames;
    return plan;
}

std::vector<sf::Int16> soundtrackSamples(const sf::SoundBuffer& intro, const sf::SoundBuffer& music,
                                         const TimelinePlan& plan, unsigned fps)
{
    const unsigned rate = music.getSampleRate();
    const FrameClock clock(fps);
    const std::int64_t handover = clock.firstSample(plan.handoverFrame, rate);
    const std::int64_t end = clock.firstSample(plan.frames, rate);
    // Filled with zeros, so whatever the tracks do not cover, such as the hold at the end, is
    // silence.
    std::vector<sf::Int16> samples(static_cast<std::size_t>(end) * music.getChannelCount(), 0);
    place(samples, intro, 0, handover);
    place(samples, music, handover, sampleFrames(music));
    return samples;
}

bool writeSoundtrack(const std::string& file, const sf::SoundBuffer& intro,
                     const sf::SoundBuffer& music, const TimelinePlan& plan, unsigned fps,
                     std::string& error)
{
    if (intro.getSampleRate() != music.getSampleRate() ||
        intro.getChannelCount() != music.getChannelCount()) {
        error = "the tracks differ in sample rate or channels: " +
                std::to_string(intro.getSampleRate()) + " Hz x " +
                std::to_string(intro.getChannelCount()) + " against " +
                std::to_string(music.getSampleRate()) + " Hz x " +
                std::to_string(music.getChannelCount());
        return false;
    }
    const std::vector<sf::Int16> samples = soundtrackSamples(intro, music, plan, fps);
    const int fd = open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = fd >= 0 && writeAll(fd, reinterpret_cast<const char*>(samples.data()),
                                             samples.size() * sizeof(sf::Int16));
    const int writeError = errno;
    if (fd >= 0 && close(fd) != 0 && written) {
        error = "cannot write the soundtrack " + file + ": " + std::strerror(errno);
        return false;
    }
    if (!written) {
        error = "cannot write the soundtrack " + file + ": " + std::strerror(writeError);
        return false;
    }
    return true;
}
