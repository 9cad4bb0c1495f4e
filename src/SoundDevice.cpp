#include "SoundDevice.hpp"

#include "LineFilter.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/System/Err.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr unsigned probeRate = 44100;       // samples per second of the silent probe
constexpr std::size_t probeSamples = 4410;  // a tenth of a second, one channel
constexpr std::size_t chunkBytes = 4096;

bool deviceMissing = false;  // what the run's SoundDevice found; QuietWithoutDevice acts on it

// A line of PipeWire's own log, as its client library writes it when OpenAL Soft looks for a
// PipeWire server that is not there: "[W][21:08:39.590449] pw.conf      | [ conf.c: ...] ...".
bool isPipeWireLogLine(const std::string& line)
{
    constexpr const char* levels = "EWIDT";  // error, warning, info, debug, trace
    const std::size_t topicEnd = line.find(" | ");
    return line.size() > 4 && line[0] == '[' && std::strchr(levels, line[1]) != nullptr &&
           line.compare(2, 2, "][") == 0 && topicEnd != std::string::npos &&
           line.find("] ") < topicEnd;
}

// Lines by which the libraries say, over and over, that there is no device: ALSA's configuration,
// OpenAL Soft's log (its prefix "AL lib: " up to 1.20, "[ALSOFT] " since), PipeWire's, the audio
// library's own. A report of a failed OpenAL call begins with its own line and runs up to a blank
// line.
class DeviceChatter {
public:
    // True if the line, with its newline, is part of the chatter.
    bool takes(const std::string& line)
    {
        if (line.rfind("An internal OpenAL call failed", 0) == 0) {
            inReport = true;
            return true;
        }
        if (inReport) {
            inReport = line != "\n";
            return true;
        }
        return line.rfind("ALSA lib ", 0) == 0 || line.rfind("AL lib: ", 0) == 0 ||
               line.rfind("[ALSOFT] ", 0) == 0 || isPipeWireLogLine(line) ||
               line == "Failed to open the audio device\n";
    }

private:
    bool inReport = false;
};

// A tenth of a second of silence: a device plays it, while without one it stays stopped.
bool devicePlays()
{
    const std::vector<sf::Int16> silence(probeSamples, 0);
    sf::SoundBuffer buffer;
    if (!buffer.loadFromSamples(silence.data(), silence.size(), 1, probeRate))
        return false;
    sf::Sound probe(buffer);
    probe.play();
    const bool playing = probe.getStatus() == sf::SoundSource::Playing;
    probe.stop();
    return playing;
}

#if !defined(_WIN32)

// Descriptor 2 moved onto a file in memory; false, with nothing changed, if that cannot be had.
bool holdErrors(int& held, int& saved)
{
    std::fflush(stderr);
    std::cerr.flush();
    sf::err().flush();
    held = memfd_create("held-errors", MFD_CLOEXEC);
    saved = held == -1 ? -1 : dup(STDERR_FILENO);
    if (saved != -1 && dup2(held, STDERR_FILENO) != -1)
        return true;
    if (saved != -1)
        close(saved);
    if (held != -1)
        close(held);
    held = saved = -1;
    return false;
}

// Descriptor 2 back, and what was written meanwhile passed on, without the chatter if asked.
void releaseErrors(int held, int saved, bool withoutChatter)
{
    if (held == -1)
        return;
    sf::err().flush();
    std::cerr.flush();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    if (lseek(held, 0, SEEK_SET) == 0) {
        std::vector<char> chunk(chunkBytes);
        ssize_t got = 0;
        while ((got = read(held, chunk.data(), chunk.size())) > 0)
            text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(held);
    DeviceChatter chatter;
    std::string passed;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line =
            text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (!withoutChatter || !chatter.takes(line))
            passed += line;
        at += line.size();
    }
    if (!passed.empty() && write(STDERR_FILENO, passed.data(), passed.size()) < 0)
        return;  // nowhere left to say anything
}

#else

// Windows's sound has no configuration that could complain: nothing to hold back.
bool holdErrors(int&, int&)
{
    return false;
}
void releaseErrors(int, int, bool) {}

#endif

}  // namespace

SoundDevice::SoundDevice()
{
    int held = -1;
    int saved = -1;
    holdErrors(held, saved);
    keepsOpen = std::make_unique<sf::SoundBuffer>();
    found = devicePlays();
    releaseErrors(held, saved, !found);
    deviceMissing = !found;
    if (!found) {
        unfiltered = sf::err().rdbuf();
        filter = std::make_unique<LineFilter>(
            unfiltered, [chatter = DeviceChatter()](const std::string& line) mutable {
                return chatter.takes(line);
            });
        sf::err().rdbuf(filter.get());
    }
}

SoundDevice::~SoundDevice()
{
    keepsOpen.reset();  // its last failed OpenAL call still goes through the filter
    if (filter) {
        sf::err().flush();
        sf::err().rdbuf(unfiltered);
    }
    deviceMissing = false;
}

QuietWithoutDevice::QuietWithoutDevice()
{
    if (deviceMissing)
        holdErrors(held, saved);
}

QuietWithoutDevice::~QuietWithoutDevice()
{
    releaseErrors(held, saved, true);
}
