#include "Failure.hpp"

#include "StopSignals.hpp"

#include <unistd.h>

#include <cstdio>

namespace {

void report(const std::string& message)
{
    // Erased only on a terminal, so redirected output gets no control codes.
    if (isatty(STDERR_FILENO) == 1)
        std::fputs("\r\033[K", stderr);  // over the progress line
    std::fprintf(stderr, "quorel-capture: %s\n", message.c_str());
}

}  // namespace

void note(const std::string& message)
{
    report(message);
}

int fail(const std::string& message)
{
    report(message);
    return 1;
}

int stopped()
{
    report("stopped; nothing written");
    return 128 + stopSignal();
}
