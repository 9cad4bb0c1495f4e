/*
 * Builds the shared clock inside its first call, which C++ makes thread-safe, and returns it by
 * reference.
 */
#include "TimeSource.hpp"

const TimeSource& wallTime()
{
    static const WallTime clock;
    return clock;
}
