#include "ResourceLimits.hpp"

#if !defined(_WIN32)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Measured with bench/limit_floors.sh (Xvfb, no window manager, OpenAL's silent output, the show
// in a window and in fullscreen with 100 resizes to 32767 x 32767): 8 descriptors ran it (the
// window library then writes a line or two about its joysticks' device list and its input
// method, neither of which the show uses), 7 did not (no window in 20 s), on 15 cores and on 2.
constexpr rlim_t descriptorsNeeded = 8;

// Software OpenGL (Mesa's llvmpipe) starts one rendering thread per processor the program may
// run on (taskset counts), or LP_NUM_THREADS of them, and each costs address space. Measured with
// the same tool on a 15-core machine, trying limits 100,000 kB apart: the lowest ulimit -v that
// ran the show, and the highest that did not (below the floor the renderer crashes or the window
// library aborts; near it a run may go either way):
//   threads (LP_NUM_THREADS)    1        2        2 (taskset -c 0,1)   4        8          15 (all)
//   ran from, kB               700,000  600,000  600,000             900,000  1,700,000  2,700,000
//   did not run, kB            600,000  500,000  500,000             800,000  1,600,000  2,692,187
// The need below is under each lowest run that was measured, so that no limit that ran is refused.
constexpr rlim_t baseMegabytes = 240;
constexpr rlim_t megabytesPerThread = 155;
constexpr long mostRendererThreads = 32;  // llvmpipe starts no more, whatever LP_NUM_THREADS asks
constexpr rlim_t bytesPerKilobyte = 1024;
constexpr rlim_t bytesPerMegabyte = 1024 * 1024;

// The threads the software renderer will start: LP_NUM_THREADS if set, else one per processor.
long rendererThreads()
{
    if (const char* asked = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const long threads = std::strtol(asked, &end, 10);
        if (end != asked && *end == '\0')
            return std::clamp(threads, 0L, mostRendererThreads);
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::min(static_cast<long>(CPU_COUNT(&allowed)), mostRendererThreads);
    return std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, mostRendererThreads);
}

// True if the limit is, or could be raised to, at least `needed`.
bool raise(int resource, rlim_t needed)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return false;
    limit.rlim_cur = needed;
    return setrlimit(resource, &limit) == 0;
}

rlim_t hardLimit(int resource)
{
    rlimit limit{};
    getrlimit(resource, &limit);
    return limit.rlim_max;
}

}  // namespace

std::string raiseResourceLimits()
{
    if (!raise(RLIMIT_NOFILE, descriptorsNeeded)) {
        const rlim_t allowed = hardLimit(RLIMIT_NOFILE);
        return "only " + std::to_string(allowed) + " files may be open at once (ulimit -n " +
               std::to_string(allowed) + "); the show needs " + std::to_string(descriptorsNeeded);
    }
    const long threads = rendererThreads();
    const rlim_t addressSpaceNeeded =
        (baseMegabytes + megabytesPerThread * static_cast<rlim_t>(threads)) * bytesPerMegabyte;
    if (!raise(RLIMIT_AS, addressSpaceNeeded)) {
        const rlim_t allowed = hardLimit(RLIMIT_AS);
        return "the address space is limited to " + std::to_string(allowed / bytesPerMegabyte) +
               " MB (ulimit -v " + std::to_string(allowed / bytesPerKilobyte) +
               "); the show needs " + std::to_string(addressSpaceNeeded / bytesPerMegabyte) +
               " MB, with software OpenGL on " + std::to_string(threads) +
               (threads == 1 ? " thread" : " threads");
    }
    return std::string();
}

#else

// Windows sets no such limits on a desktop program.
std::string raiseResourceLimits()
{
    return std::string();
}

#endif
