// Frame times around each state change: the first frame of every state against the frames around
// it, over a whole show on a fresh window, with and without the warm-up. The show's clocks are
// driven by a frame counter at 60 frames per second, so every run draws the same frames, unpaced.
#include "FrameClock.hpp"
#include "Invitation.hpp"
#include "ShowConstants.hpp"
#include "ShowSetUp.hpp"
#include "WarmUp.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int framesPerSecond = 60;
constexpr int framesOfInformation = 30;  // drawn after the last change
constexpr std::size_t around = 10;       // frames on either side that make the neighbours

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void stateChanges(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    std::vector<double> first[stateInfo + 1];
    std::vector<double> neighbours[stateInfo + 1];
    std::vector<double> slowest;

    for (auto _ : state) {
        sf::RenderWindow window(sf::VideoMode(canvasWidth, canvasHeight), "state change bench",
                                sf::Style::Default);
        FrameClock frames(framesPerSecond);  // frame n of the show is n / 60 seconds
        Invitation show(&window);
        show.introClock = SoundClock(frames, SoundClock::Mode::Driven);
        show.musicClock = SoundClock(frames, SoundClock::Mode::Driven);
        setUpShow(show, false);
        window.setFramerateLimit(0);  // the frame's own work, not the pacing
        if (warm)
            warmUp(show);

        std::vector<double> milliseconds;
        std::vector<int> drawnState;  // the state each frame was drawn in
        int informationFrames = 0;
        while (show.scene != stateStopped && informationFrames < framesOfInformation) {
            drawnState.push_back(show.scene);
            informationFrames += show.scene == stateInfo;
            const auto start = std::chrono::steady_clock::now();
            show.runScene();
            show.present();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            milliseconds.push_back(took.count());
            ++frames.frame;
        }

        for (std::size_t i = 1; i < milliseconds.size(); ++i) {
            if (drawnState[i] == drawnState[i - 1])
                continue;
            std::vector<double> nearby;
            for (std::size_t j = i > around ? i - around : 0;
                 j <= std::min(i + around, milliseconds.size() - 1); ++j)
                if (j != i && drawnState[j] == drawnState[j > 0 ? j - 1 : 0])
                    nearby.push_back(milliseconds[j]);
            first[drawnState[i]].push_back(milliseconds[i]);
            neighbours[drawnState[i]].push_back(median(nearby));
        }
        slowest.push_back(*std::max_element(milliseconds.begin() + 1, milliseconds.end()));
    }

    // Milliseconds, averaged over the runs: "sN" the first frame of state N, "sN~" its neighbours.
    for (int s = stateWordReveal; s <= stateInfo; ++s) {
        const std::string name = "s" + std::to_string(s);
        state.counters[name] = first[s].empty() ? 0.0 : median(first[s]);
        state.counters[name + "~"] = neighbours[s].empty() ? 0.0 : median(neighbours[s]);
    }
    state.counters["slowest"] = median(slowest);
    if (first[stateInfo].empty())
        state.SkipWithError("the show never reached the information screen");
}

}  // namespace

BENCHMARK(stateChanges)
    ->ArgName("warm")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
