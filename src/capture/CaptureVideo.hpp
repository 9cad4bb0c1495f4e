#pragma once

#include "CaptureOptions.hpp"

#include <string>

// Records the whole show into options.output, through a scratch file beside it, and returns the
// exit status: 0, 1 with a message on standard error, or 128 + the signal that stopped it.
int captureVideo(const CaptureOptions& options, const UnixTime& countdownStart);

// Why an OUTPUT that is already there stops the capture before it starts, or "": only --force
// replaces a file, and never one that is read-only (its owner said so).
std::string existingOutputProblem(const CaptureOptions& options);
