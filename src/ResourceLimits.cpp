#include "ResourceLimits.hpp"

#if !defined(_WIN32)
#include <sys/resource.h>

namespace {

// The show with its X connection, GLX, the sound server and the opener's shell: 7 descriptors
// suffice with OpenAL's silent device; a sound server's connection takes a few more.
constexpr rlim_t descriptorsNeeded = 16;
// Measured on a 15-core machine, where the software renderer starts a thread per core: 1.3 GB of
// address space failed, 1.5 GB ran the show. Fewer cores need less; 2 GB leaves room on any.
constexpr rlim_t addressSpaceNeeded = rlim_t{2048} * 1024 * 1024;
constexpr rlim_t bytesPerKilobyte = 1024;
constexpr rlim_t bytesPerMegabyte = 1024 * 1024;

// True if the limit is, or could be raised to, at least `needed`.
bool raise(int resource, rlim_t needed)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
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
    if (!raise(RLIMIT_AS, addressSpaceNeeded)) {
        const rlim_t allowed = hardLimit(RLIMIT_AS);
        return "the address space is limited to " + std::to_string(allowed / bytesPerMegabyte) +
               " MB (ulimit -v " + std::to_string(allowed / bytesPerKilobyte) + "); the show needs " +
               std::to_string(addressSpaceNeeded / bytesPerMegabyte) + " MB";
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
