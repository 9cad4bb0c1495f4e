#include "PsidFile.hpp"

#include <stdexcept>

namespace music {
namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void putText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text,
             const char* field)
{
    if (text.size() > psidTextSize)
        throw std::invalid_argument(std::string("the ") + field + " is longer than 32 bytes");
    for (std::size_t i = 0; i < text.size(); ++i)
        out[at + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

std::vector<std::uint8_t> psidFile(const PsidHeader& header,
                                   const std::vector<std::uint8_t>& program)
{
    if (program.size() < 3)
        throw std::invalid_argument("the program has no load address and code");
    std::vector<std::uint8_t> out(psidHeaderSize, 0);
    out[0] = 'P', out[1] = 'S', out[2] = 'I', out[3] = 'D';
    put16(out, 0x04, 2);
    put16(out, 0x06, psidHeaderSize);
    put16(out, 0x08, 0);  // the load address comes from the program's first two bytes
    put16(out, 0x0A, header.initAddress);
    put16(out, 0x0C, header.playAddress);
    put16(out, 0x0E, header.songs);
    put16(out, 0x10, header.startSong);
    put16(out, 0x12, header.speed >> 16);
    put16(out, 0x14, header.speed & 0xFFFF);
    putText(out, 0x16, header.name, "name");
    putText(out, 0x36, header.author, "author");
    putText(out, 0x56, header.released, "released field");
    put16(out, 0x76, header.flags);
    // Start page, page length and the second and third chips stay 0: the tune writes only
    // inside its own program, on one chip.
    out.insert(out.end(), program.begin(), program.end());
    return out;
}

}  // namespace music
