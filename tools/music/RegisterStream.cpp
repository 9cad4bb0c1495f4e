/*
 * Packs register frames into bytes by writing just the registers that differ from a running copy
 * of the chip, and unpacks a stream by replaying it into such a copy. Both directions start from
 * an all-zero chip and work out the lead-in's length from the same timer cycles, so decoding drops
 * as many ticks as encoding put in front.
 */
#include "RegisterStream.hpp"

#include "SidChip.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace music {

int leadInTicks(int timerCycles)
{
    return static_cast<int>(std::ceil(leadInSeconds * palCpuClock / timerCycles));
}

std::vector<std::uint8_t> encodeStream(const RegisterFrames& frames)
{
    const int latch = timerLatch(frames.timerCycles);
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(latch & 0xFF),
                                     static_cast<std::uint8_t>(latch >> 8)};
    Frame chip{};  // the routine's init clears the chip
    if (!frames.ticks.empty()) {
        chip[modeVolume] = frames.ticks[0][modeVolume];
        out.push_back(static_cast<std::uint8_t>(modeVolume));
        out.push_back(chip[modeVolume]);
        // One record covers at most 127 ticks, so a lead-in of 200 becomes $FE for 127 ticks and
        // $C8 for the other 73. $FE is the largest such byte and stays clear of the end mark.
        for (int rest = leadInTicks(frames.timerCycles); rest > 0; rest -= maxIdle + 1)
            out.push_back(static_cast<std::uint8_t>(recordEnd + std::min(rest, maxIdle + 1) - 1));
    }
    std::size_t tick = 0;
    while (tick < frames.ticks.size()) {
        const Frame& frame = frames.ticks[tick];
        for (int reg : writeOrder) {
            const auto r = static_cast<std::size_t>(reg);
            if (frame[r] != chip[r]) {
                out.push_back(static_cast<std::uint8_t>(reg));
                out.push_back(frame[r]);
                chip[r] = frame[r];
            }
        }
        // The write order covers all 25 registers, so chip equals frame here and whole frames can
        // be compared with it. Three equal frames after this one give $83 and move tick on by 4.
        int idle = 0;
        while (idle < maxIdle && tick + 1 + static_cast<std::size_t>(idle) < frames.ticks.size() &&
               frames.ticks[tick + 1 + static_cast<std::size_t>(idle)] == chip)
            ++idle;
        out.push_back(static_cast<std::uint8_t>(recordEnd + idle));
        tick += 1 + static_cast<std::size_t>(idle);
    }
    out.push_back(streamEnd);
    return out;
}

RegisterFrames decodeStream(const std::vector<std::uint8_t>& stream)
{
    if (stream.size() < 3)
        throw std::runtime_error("a register stream needs its timer and an end");
    RegisterFrames frames;
    frames.timerCycles = (stream[0] | stream[1] << 8) + 1;
    Frame chip{};
    for (std::size_t at = 2; at < stream.size();) {
        const std::uint8_t byte = stream[at++];
        if (byte == streamEnd) {
            const auto leadIn = static_cast<std::size_t>(leadInTicks(frames.timerCycles));
            frames.ticks.erase(frames.ticks.begin(),
                               frames.ticks.begin() +
                                   static_cast<long>(std::min(leadIn, frames.ticks.size())));
            return frames;
        }
        if (byte >= recordEnd) {
            for (int i = 0; i <= byte - recordEnd; ++i)
                frames.ticks.push_back(chip);
        } else if (byte < registerCount && at < stream.size()) {
            // The value is consumed together with its register number, so a value of $FF is not
            // taken for the end.
            chip[byte] = stream[at++];
        } else {
            throw std::runtime_error("a register stream holds a bad byte at " +
                                     std::to_string(at - 1));
        }
    }
    throw std::runtime_error("a register stream has no end");
}

}  // namespace music
