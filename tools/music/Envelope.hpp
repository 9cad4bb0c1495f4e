#pragma once

// The chip's ADSR envelope generator on a continuous counter from 0 to 255.
namespace music {

struct EnvelopeShape {
    int attack  = 0;   // rate setting 0-15 (2 ms to 8 s)
    int decay   = 0;   // rate setting 0-15 (6 ms to 24 s)
    int sustain = 15;  // level 0-15, times 0x11 on the counter
    int release = 0;   // rate setting 0-15 (6 ms to 24 s)
};

struct Envelope {
    enum class Stage { Attack, Decay, Release };

    Stage stage = Stage::Release;
    float level = 0.0f;  // counter value 0-255; the voice's amplitude is level / 255

    // Opens the gate: attack from wherever the counter stands, so a retrigger never clicks.
    void gateOn() { stage = Stage::Attack; }
    void gateOff() { stage = Stage::Release; }
    // Advances one sample and returns the amplitude, 0 to 1.
    float step(const EnvelopeShape& shape);
};

}  // namespace music
