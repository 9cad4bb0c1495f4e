#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace music {

using FlacTags = std::vector<std::pair<std::string, std::string>>;  // Vorbis comment NAME, value

// The chip's mono output on both channels of 16-bit stereo, interleaved left then right.
std::vector<std::int16_t> monoToStereo(const std::vector<std::int16_t>& mono);

// Encodes 44,100 Hz 16-bit stereo to a FLAC file whose stream info holds the true sample count
// and the PCM's MD5, with `tags` as its Vorbis comment. Writes to a temporary file beside
// `path` and renames it only once complete, so a failure leaves no partial file. Returns false
// with `error` set on failure.
bool writeFlac(const std::vector<std::int16_t>& interleaved, const FlacTags& tags,
               const std::string& path, std::string& error);

}  // namespace music
