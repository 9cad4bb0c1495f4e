// The heaviest frame: the raster bars state, twelve bars, the 282 letters of the glitching hello
// line and the event's name and date, drawn and presented into an 800 x 600 window.
#include "Invitation.hpp"
#include "ShowConstants.hpp"
#include "ShowSetUp.hpp"
#include "ShowTiming.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr double beatSeconds = 60.0 / mainTempo;
constexpr double frameBeats = 52.5;  // inside the raster bars state, in the glitch

void heaviestFrame(benchmark::State& state)
{
    sf::RenderWindow window(sf::VideoMode(canvasWidth, canvasHeight), "frame bench",
                            sf::Style::Default);
    Invitation show(&window);
    setUpShow(show, false);
    window.setFramerateLimit(0);  // measure the frame, not the pacing

    // The main track parked, paused, at the chosen beat: every frame draws the same state.
    show.musicClock.play(show.music);
    show.music.pause();
    show.music.setPlayingOffset(sf::seconds(static_cast<float>(frameBeats * beatSeconds)));

    for (auto _ : state) {
        show.scene = stateRasterBars;
        show.runScene();
        show.present();
    }
    if (show.scene != stateRasterBars)
        state.SkipWithError("the frame left the raster bars state");
}

}  // namespace

// Software OpenGL rasterises on worker threads: count the whole process's CPU time.
BENCHMARK(heaviestFrame)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
