#pragma once

#include <array>
#include <cstdint>

// The one chip the soundtrack is written for, and its register map at $D400.
namespace music {

// The chip model and the machine: the PSID header flags them, and the renderer forces the
// emulator to them, so every player hears what the committed tracks hold.
enum class ChipModel { Mos6581, Mos8580 };
constexpr ChipModel chipModel = ChipModel::Mos8580;
constexpr double palCpuClock = 17734472.0 / 18.0;  // Hz: the PAL machine's 985,248 Hz
constexpr int sampleRate = 44100;                  // rendered samples per second

constexpr int registerCount = 25;  // $D400-$D418, the ones a player writes
using Frame = std::array<std::uint8_t, registerCount>;

// Offsets of a voice's registers from $D400 + 7 × voice.
constexpr int voiceStride = 7;
constexpr int frequencyLow = 0;
constexpr int frequencyHigh = 1;
constexpr int pulseLow = 2;
constexpr int pulseHigh = 3;
constexpr int control = 4;
constexpr int attackDecay = 5;
constexpr int sustainRelease = 6;
// The shared registers.
constexpr int cutoffLow = 21;       // bits 0-2 of the 11-bit cutoff
constexpr int cutoffHigh = 22;      // its top 8 bits
constexpr int resonanceRoute = 23;  // resonance in bits 4-7, the filtered voices in bits 0-2
constexpr int modeVolume = 24;      // pass bands in bits 4-6, master volume in bits 0-3

// Control register bits.
constexpr std::uint8_t gateBit = 0x01;
constexpr std::uint8_t syncBit = 0x02;
constexpr std::uint8_t ringBit = 0x04;
constexpr std::uint8_t testBit = 0x08;
constexpr std::uint8_t triangleBit = 0x10;
constexpr std::uint8_t sawBit = 0x20;
constexpr std::uint8_t pulseBit = 0x40;
constexpr std::uint8_t noiseBit = 0x80;

// The order in which a tick's changes reach the chip: per voice the pitch and the width, then
// the control register, then the envelope; then the filter, and the volume last. The gate opens
// while the envelope still runs at the hard restart's fastest rate, the rate the attack starts
// at: written the other way round, a slower release rate set before the gate makes the
// envelope's rate counter wrap, and the attack starts some 33 ms late.
constexpr std::array<int, registerCount> writeOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

}  // namespace music
