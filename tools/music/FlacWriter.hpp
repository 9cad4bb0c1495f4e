#pragma once

#include "Sequencer.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace music {

// The mix as 16-bit stereo, interleaved left then right, rounded to the nearest step.
std::vector<std::int16_t> toPcm16(const StereoMix& mix);

// Encodes 44,100 Hz 16-bit stereo to a FLAC file whose stream info holds the true sample count
// and the PCM's MD5. Writes to a temporary file beside `path` and renames it only once complete,
// so a failure leaves no partial file. Returns false with `error` set on failure.
bool writeFlac(const std::vector<std::int16_t>& interleaved, const std::string& path, std::string& error);

}  // namespace music
