#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PSID version 2 file: the 124-byte big-endian header, then the C64 program with its load
// address in its first two bytes.
namespace music {

struct PsidHeader {
    std::uint16_t initAddress = 0;
    std::uint16_t playAddress = 0;
    std::uint16_t songs = 1;
    std::uint16_t startSong = 1;
    std::uint32_t speed = 0;             // bit n set: subtune n + 1 is timed by the CIA timer
    std::string name, author, released;  // Latin-1, at most 32 bytes each
    std::uint16_t flags = 0;             // clock in bits 2-3, chip model in bits 4-5
};

constexpr std::size_t psidHeaderSize = 0x7C;
constexpr std::size_t psidTextSize = 32;
constexpr std::uint16_t psidPal = 0x01 << 2;
constexpr std::uint16_t psid6581 = 0x01 << 4;
constexpr std::uint16_t psid8580 = 0x02 << 4;

// The whole file for `program` (load address first). Throws std::invalid_argument for a text
// longer than its field or a program without its load address.
std::vector<std::uint8_t> psidFile(const PsidHeader& header,
                                   const std::vector<std::uint8_t>& program);

}  // namespace music
