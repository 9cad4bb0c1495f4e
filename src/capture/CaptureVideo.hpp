#pragma once

#include "CaptureOptions.hpp"

// Records the whole show into options.output, through a scratch file beside it, and returns the
// exit status: 0, 1 with a message on standard error, or 128 + the signal that stopped it.
int captureVideo(const CaptureOptions& options, const UnixTime& countdownStart);
