#include "PlayerRules.hpp"

#include "SidChip.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace music {
namespace {

constexpr double referenceNote = 69.0;
constexpr double referenceHz = 440.0;
constexpr double frequencyUnit = 16777216.0;  // the oscillator's 24-bit phase per cycle
constexpr int maxAddTicks = 127;

std::array<std::uint16_t, tableNotes> makeTable()
{
    std::array<std::uint16_t, tableNotes> table{};
    for (int i = 0; i < tableNotes; ++i) {
        const double hz = referenceHz * std::pow(2.0, (i + tableBaseNote - referenceNote) / 12.0);
        table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(
            std::clamp(std::lround(hz * frequencyUnit / palCpuClock), 0L, 65535L));
    }
    return table;
}

// Adds of `speed` that take the width from `from` to the first tick at or past `to`; that
// tick is a set to `to`, as the clamped run lands there.
void leg(std::vector<PulseStep>& program, int from, int to, int speed)
{
    const int distance = std::abs(to - from);
    const int ticks = (distance + std::abs(speed) - 1) / std::abs(speed);  // the last one lands
    for (int left = ticks - 1; left > 0; left -= maxAddTicks)
        program.push_back({PulseStep::Kind::Add, speed, std::min(left, maxAddTicks)});
    program.push_back({PulseStep::Kind::Set, to, 0});
}

}  // namespace

const std::array<std::uint16_t, tableNotes>& frequencyTable()
{
    static const std::array<std::uint16_t, tableNotes> table = makeTable();
    return table;
}

int frequencyOf(int pitch)
{
    const int note = pitch >> 8;
    if (pitch < 0 || note >= tableNotes - 1)
        throw std::out_of_range("a pitch beyond the frequency table: " +
                                std::to_string(pitch / 256.0 + tableBaseNote));
    const auto& table = frequencyTable();
    const int base = table[static_cast<std::size_t>(note)];
    const int way = table[static_cast<std::size_t>(note + 1)] - base;
    return base + ((way * (pitch & 0xFF)) >> 8);
}

int vibratoLimit(double depth)
{
    return static_cast<int>(std::lround(depth * pitchUnit));
}

int vibratoStep(int limit, int period)
{
    return period < 2 ? 0 : std::max(1, static_cast<int>(std::lround(4.0 * limit / period)));
}

int glideSpeed(int from, int to, int ticks)
{
    return ticks > 0 ? (to - from) / ticks : 0;
}

std::vector<PulseStep> pulseProgram(int start, int speed, int low, int high)
{
    std::vector<PulseStep> program;
    if (speed == 0 || low >= high) {
        program.push_back({PulseStep::Kind::Add, 0, 1});
        program.push_back({PulseStep::Kind::Jump, 0, 0});
        return program;
    }
    start = std::clamp(start, low, high);
    if (start < high)
        leg(program, start, high, speed);
    const int down = static_cast<int>(program.size());
    leg(program, high, low, -speed);
    leg(program, low, high, speed);
    program.push_back({PulseStep::Kind::Jump, down, 0});
    return program;
}

void PulseRunner::step(const std::vector<PulseStep>& program)
{
    if (program[entry].kind == PulseStep::Kind::Jump)
        entry = static_cast<std::size_t>(program[entry].value);
    const PulseStep& here = program[entry];
    if (here.kind == PulseStep::Kind::Set) {
        width = here.value;
        ++entry;
    } else {
        width = (width + here.value) & 0xFFF;
        if (++done >= here.ticks)
            done = 0, ++entry;
    }
}

}  // namespace music
