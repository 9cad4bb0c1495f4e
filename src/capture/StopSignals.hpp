#pragma once

// Ctrl-C and SIGTERM stop a capture cleanly: the handlers only note the signal; the capture looks
// at it between frames and while it waits on ffmpeg, removes its partial file and exits with
// 128 + the signal's number (130, 143). A broken pipe is no signal but an error of the write.
void catchStopSignals();
// The signal that asked the capture to stop, or 0.
int stopSignal();
