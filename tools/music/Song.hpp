#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A song as read from its text file: instruments, patterns of rows, an order list for each of
// the chip's three voices and one for the chip's shared controls (filter and master volume).
// Row n starts at player tick n × ticksPerRow; the sequencer turns the song into one frame of
// register values per tick.
namespace music {

constexpr int voiceCount = 3;

// One tick of an instrument's wave table: the control register's waveform bits (combined
// waveforms, ring modulation, sync and the test bit, never the gate) and the pitch of that tick,
// either semitones above the played note or a fixed note (drums).
struct WaveStep {
    std::uint8_t waveform = 0;
    bool fixedPitch = false;
    int semitones = 0;  // offset from the note, or the fixed MIDI note
};

struct Instrument {
    std::string name;
    std::uint8_t attackDecay = 0x09;
    std::uint8_t sustainRelease = 0x00;
    std::vector<WaveStep> wave{WaveStep{0x40, false, 0}};
    int waveLoop = -1;  // step the table goes back to after its last; -1 stays on the last
    // The pulse width runs on from note to note while the voice keeps the same pulse run; it
    // starts at pulseStart when the voice takes a new run up and moves pulseSpeed a tick,
    // turning at pulseLow and pulseHigh. An instrument without a run (a drum) leaves the
    // voice's width where it is.
    bool pulseSet = false;
    int pulseStart = 2048;
    int pulseSpeed = 0;
    int pulseLow = 0, pulseHigh = 4095;
    bool filtered = false;    // the voice goes through the chip's filter
    int hardRestart = 0;      // ticks before each new note with the gate off and AD/SR at zero
    int gateTicks = 0;        // the gate closes this many ticks after the note; 0 holds it
    int vibratoDelay = 0;     // ticks before the vibrato starts
    double vibratoDepth = 0;  // semitones either way
    int vibratoPeriod = 0;    // ticks per cycle
};

enum class CommandKind {
    // voice commands
    Arpeggio,  // arp X Y: the note cycles through +0, +X, +Y semitones tick by tick
    Slide,     // slide TICKS: glide from the voice's last pitch, without a new attack
    Vibrato,   // vib DEPTH PERIOD: semitones either way, ticks per cycle (0 0 ends it)
    Jump,      // jump RANGE: random pitch jumps of up to RANGE semitones on every tick
    Width,     // pw WIDTH: the pulse width jumps to WIDTH (0-4095) and runs on from there
    // chip commands
    Cutoff,     // cutoff VALUE [TICKS]: the filter's 11-bit cutoff, gliding over TICKS
    Resonance,  // res R: the filter's resonance, 0-15
    Mode,       // mode lp|bp|hp|lp+hp|...: the filter's pass bands
    Volume,     // vol V [TICKS]: the master volume 0-15, gliding over TICKS
};

struct Command {
    CommandKind kind;
    double args[2] = {0.0, 0.0};
};

struct Cell {
    enum class Note { None, On, Off };
    int row = 0;
    Note noteKind = Note::None;
    int note = 0;         // MIDI note number
    int instrument = -1;  // index into Song::instruments
    std::vector<Command> commands;
};

struct Pattern {
    std::string name;
    int length = 0;           // rows
    std::vector<Cell> cells;  // sorted by row, at most one per row
};

struct OrderEntry {
    int pattern = 0;
    int transpose = 0;  // semitones added to its notes
};

struct Song {
    int tempo = 120;      // beats per minute
    int rowsPerBeat = 4;  // a row is a sixteenth
    int ticksPerRow = 6;  // player calls per row
    long frames = 0;      // exact length of the rendered track in sample frames
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<OrderEntry> voices[voiceCount];
    std::vector<OrderEntry> chip;  // the filter and the master volume
};

}  // namespace music
