#pragma once

// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT stop a capture cleanly: the handlers only note the signal;
// the capture looks at it between frames and in every wait, and ends with 128 + its number (130
// for Ctrl-C) and nothing left behind. A broken pipe is no signal but an error of the write.
void catchStopSignals();
// The signal that asked the capture to stop, or 0.
int stopSignal();

// While one lives, a blocking call is interrupted every second (it fails with EINTR or returns
// what it has done so far), so that a wait can look at the stop signals and at the process it
// waits for. Only around the capture's own waits: the libraries' calls are never interrupted.
class SecondTicks {
public:
    SecondTicks();
    ~SecondTicks();
    SecondTicks(const SecondTicks&) = delete;
    SecondTicks& operator=(const SecondTicks&) = delete;
};
