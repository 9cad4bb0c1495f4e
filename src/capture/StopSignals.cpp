/*
 * Records stop signals in one flag that the capture polls, and uses a one-second alarm to break
 * blocking calls so that the polling gets its turn.
 */
#include "StopSignals.hpp"

#include <sys/time.h>

#include <csignal>

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t caught = 0;

void noteSignal(int signal)
{
    caught = signal;
}

// An ignored SIGALRM would interrupt nothing and the default action would end the process, hence
// an empty handler.
void interruptOnly(int) {}

// No SA_RESTART: a blocked write or wait returns, and the capture looks.
void handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

// Zero disarms the timer. The process has only one, so SecondTicks objects must not overlap: the
// first to end stops the ticks.
void setTicks(long seconds)
{
    itimerval timer{};
    timer.it_interval.tv_sec = seconds;
    timer.it_value.tv_sec = seconds;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

void catchStopSignals()
{
    for (int signal : stopSignals)
        handle(signal, noteSignal);
    handle(SIGALRM, interruptOnly);
    std::signal(SIGPIPE, SIG_IGN);
}

int stopSignal()
{
    return caught;
}

SecondTicks::SecondTicks()
{
    setTicks(1);
}

SecondTicks::~SecondTicks()
{
    setTicks(0);
}
