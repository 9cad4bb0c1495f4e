#pragma once

#include <cstdint>

// The show's timing, written once: the scenes sync to it, the capture plans its soundtrack by it,
// and the benches, the C++ tests and the Python harnesses (scripts/release/show_facts.py) read it
// from here. The songs of tools/music/songs/ must play at these tempos: the tracks' check
// (tests/music/check_tracks.py) holds them to it.

inline constexpr std::int16_t mainTempo = 102;  // beats per minute of the main track
inline constexpr float introTempo = 140.0f;     // beats per minute of the intro track
// Seconds of the intro at which the main track takes over: the word reveal's end.
inline constexpr float handoverSeconds = 4.0f;

// The beats of the main track at which the timeline moves on.
inline constexpr double titleFromBeat = 16.0;      // the refusal words' four bars are over
inline constexpr double helloFromBeat = 48.0;      // the hello line begins
inline constexpr double barsFromBeat = 51.5;       // the raster bars join in
inline constexpr double greetingsFromBeat = 53.5;  // the greetings take over
