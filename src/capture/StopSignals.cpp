#include "StopSignals.hpp"

#include <csignal>

namespace {

volatile std::sig_atomic_t caught = 0;

void noteSignal(int signal)
{
    caught = signal;
}

}  // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a write blocked on ffmpeg returns, and the capture looks
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int stopSignal()
{
    return caught;
}
