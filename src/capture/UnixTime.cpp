#include "UnixTime.hpp"

#include <chrono>

UnixTime unixTimeNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(now);
    UnixTime time;
    time.seconds = seconds.count();
    time.nanoseconds = duration_cast<std::chrono::nanoseconds>(now - seconds).count();
    if (time.nanoseconds < 0) {  // before 1970: keep the fraction positive
        time.nanoseconds += 1000000000;
        --time.seconds;
    }
    return time;
}
