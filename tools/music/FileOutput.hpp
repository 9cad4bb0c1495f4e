#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music {

// Writes `bytes` to a temporary file beside `path` and renames it into place only once it is
// complete, so a failure leaves no partial file. Returns false with `error` set on failure.
bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    std::string& error);

// Reads a whole file; false with `error` set if it cannot be read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace music
