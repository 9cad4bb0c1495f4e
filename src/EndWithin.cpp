#include "EndWithin.hpp"

#if !defined(_WIN32)
#include <chrono>
#include <cstdlib>
#include <thread>

void endWithin(double seconds, int exitStatus)
{
    std::thread([seconds, exitStatus] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        std::_Exit(exitStatus);
    }).detach();
}

#else

// Windows's sound has no server of its own that could leave the process waiting.
void endWithin(double, int) {}

#endif
