#pragma once

#include "Instrument.hpp"

#include <string>
#include <vector>

// A song as read from its text file: instruments, patterns of rows, and one order list per
// channel. Row n of a song starts at a sample fixed by the tempo alone (see Sequencer.hpp).
namespace music {

enum class CommandKind {
    Volume,    // vol V: channel volume 0-1
    Vibrato,   // vib DEPTH RATE: extra vibrato, semitones and Hz
    Arpeggio,  // arp X Y: the note cycles through +0, +X, +Y semitones on the ticks
    Slide,     // slide TICKS: glide from the last note instead of restarting it
    Jump,      // jump RANGE: random pitch jumps of up to RANGE semitones on every tick
    Cutoff,    // cut F: the instrument's filter cutoffs times F
    Pan,       // pan P: the channel's place in the stereo field, -1 left to 1 right
    Crush,     // crush BITS HOLD: the mix quantised to BITS bits, each value held HOLD samples
    Stutter,   // stutter N: the mix repeats the first 1/N of this row until `clean`
    Clean,     // clean: ends crushing and stuttering
    Level,     // level L ROWS: the whole mix glides to level L (0-1) over ROWS rows, then stays
};

struct Command {
    CommandKind kind;
    float args[2] = {0.0f, 0.0f};
};

struct Cell {
    enum class Note { None, On, Off };
    int  row        = 0;
    Note noteKind   = Note::None;
    int  note       = 0;   // MIDI note number
    int  instrument = -1;  // index into Song::instruments
    std::vector<Command> commands;
};

struct Pattern {
    std::string name;
    int length = 0;  // rows
    std::vector<Cell> cells;  // sorted by row, at most one per row
};

struct OrderEntry {
    int pattern   = 0;
    int transpose = 0;  // semitones added to its notes
};

struct Track {
    std::string name;
    bool master = false;  // the master track holds the mix commands and nothing else
    std::vector<OrderEntry> order;
    // An echo track replays another track's order list later, softer and elsewhere in the
    // stereo field, on a voice of its own: the chip's way to fake a delay.
    int   delayRows = 0;
    float volume    = 1.0f;
    bool  panSet    = false;
    float pan       = 0.0f;
};

struct Song {
    int   tempo       = 120;  // beats per minute
    int   rowsPerBeat = 4;    // sixteenth notes
    long  frames      = 0;    // exact length in sample frames
    float gain        = 0.25f;  // mix level before output
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<Track> tracks;
};

}  // namespace music
