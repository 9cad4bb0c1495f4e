// One state's frame, drawn and presented into an 800 x 600 window again and again: the hello
// crawl, the heaviest frame (the raster bars state: twelve bars, the glitching hello line and the
// event's name and date), the greetings and the information screen.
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

constexpr double crawlBeats = 50.0;  // inside the hello crawl, the line across the canvas

// Draws the frame of `drawn` at `beats` of the main track, parked there: the track paused, so
// every frame is the same. The greetings and the information screen read no beats.
void parkedFrame(benchmark::State& state, std::int32_t drawn, double beats)
{
    sf::RenderWindow window(sf::VideoMode(canvasWidth, canvasHeight), "frame bench",
                            sf::Style::Default);
    Invitation show(&window);
    setUpShow(show, false);
    window.setFramerateLimit(0);  // measure the frame, not the pacing

    show.musicClock.play(show.music);
    show.music.pause();
    show.music.setPlayingOffset(sf::seconds(static_cast<float>(beats * beatSeconds)));
    if (drawn >= stateGreetings)
        show.clearColor = greetingsBlue;

    for (auto _ : state) {
        show.scene = drawn;
        show.runScene();
        show.present();
    }
    if (show.scene != drawn)
        state.SkipWithError("the frame left its state");
}

// The floor: a frame that draws nothing, only cleared and presented.
void emptyFrame(benchmark::State& state)
{
    parkedFrame(state, stateStopped, frameBeats);
}

void heaviestFrame(benchmark::State& state)
{
    parkedFrame(state, stateRasterBars, frameBeats);
}

void helloCrawlFrame(benchmark::State& state)
{
    parkedFrame(state, stateHelloText, crawlBeats);
}

void greetingsFrame(benchmark::State& state)
{
    parkedFrame(state, stateGreetings, frameBeats);
}

void informationFrame(benchmark::State& state)
{
    parkedFrame(state, stateInfo, frameBeats);
}

}  // namespace

// Software OpenGL rasterises on worker threads: count the whole process's CPU time.
#define FRAME_BENCHMARK(frame)                                                                     \
    BENCHMARK(frame)                                                                               \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->MeasureProcessCPUTime()                                                                  \
        ->MinTime(2.0)                                                                             \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly(true)

FRAME_BENCHMARK(emptyFrame);
FRAME_BENCHMARK(helloCrawlFrame);
FRAME_BENCHMARK(heaviestFrame);
FRAME_BENCHMARK(greetingsFrame);
FRAME_BENCHMARK(informationFrame);

BENCHMARK_MAIN();
