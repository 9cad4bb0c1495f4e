#pragma once

#include "CaptureOptions.hpp"

// Writes the pictures asked for with --at into options.stillsDirectory, each whole or not at all,
// and returns the exit status: 0, 1 with a message on standard error, or 128 + the signal that
// stopped it.
int captureStills(const CaptureOptions& options, const UnixTime& countdownStart);
