#include "CaptureStills.hpp"

#include "AssetLoading.hpp"
#include "FrameReadback.hpp"
#include "OffscreenShow.hpp"
#include "Progress.hpp"
#include "Prompt.hpp"
#include "Stills.hpp"
#include "StopSignals.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "quorel-capture: %s\n", message.c_str());
    return 1;
}

// A picture is saved whole before the signal is looked at, so none is ever left half-written.
int stopped()
{
    std::fprintf(stderr, "\nquorel-capture: stopped\n");
    return 128 + stopSignal();
}

// The prompt screen, drawn by the Prompt on its own hidden window as the entry point draws it.
bool writePromptStill(const CaptureOptions& options, const std::string& file, std::string& error)
{
    sf::RenderWindow window;
    openHiddenWindow(window, options.width, options.height);
    Prompt prompt(&window);
    prompt.setTitle("quorel-capture");
    prompt.init(false, true);
    loadFont(prompt.font);
    prepareCanvas(prompt, options.width, options.height);
    prompt.draw();
    std::vector<std::uint8_t> pixels(std::size_t(options.width) * options.height * 4);
    readFrame(options.width, options.height, pixels.data());
    return saveStill(pixels.data(), options.width, options.height, file, error);
}

}  // namespace

int captureStills(const CaptureOptions& options, const UnixTime& countdownStart)
{
    const std::filesystem::path directory(options.stillsDirectory);
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (!std::filesystem::is_directory(directory) || access(directory.c_str(), W_OK) != 0)
        return fail("cannot write into " + options.stillsDirectory +
                    (made ? ": " + made.message() : ": not a writable directory"));

    std::string error;
    std::map<std::int64_t, std::string> framesWanted;  // frame number to file, in frame order
    for (const StillRequest& still : options.stills) {
        const std::string file = (directory / ((still.prompt ? "prompt" : still.at.stillName()) + ".png")).string();
        if (still.prompt) {
            if (!writePromptStill(options, file, error))
                return fail(error);
            if (stopSignal() != 0)
                return stopped();
            continue;
        }
        framesWanted[still.at.frameAt(options.fps)] = file;
    }
    if (framesWanted.empty())
        return 0;

    OffscreenShow stage(options.width, options.height, options.fps, countdownStart);
    if (!stage.ready())
        return fail("the embedded tracks did not decode");
    // Every frame up to the last picture is drawn: the hello line moves once per frame drawn.
    const std::int64_t lastFrame = framesWanted.rbegin()->first;
    Progress progress(lastFrame + 1, options.fps);
    std::vector<std::uint8_t> pixels(std::size_t(options.width) * options.height * 4);
    PhaseTimes times;
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (std::int64_t frame = 0; frame <= lastFrame; ++frame) {
        stage.clock.frame = frame;
        Clock::time_point start = Clock::now();
        stage.drawFrame();
        finishDrawing();
        times.drawing += secondsSince(start);
        const auto wanted = framesWanted.find(frame);
        if (wanted != framesWanted.end()) {
            start = Clock::now();
            readFrame(options.width, options.height, pixels.data());
            times.readback += secondsSince(start);
            start = Clock::now();
            if (!saveStill(pixels.data(), options.width, options.height, wanted->second, error))
                return fail(error);
            times.encoding += secondsSince(start);
        }
        if (stopSignal() != 0)
            return stopped();
        start = Clock::now();
        stage.endFrame();
        times.drawing += secondsSince(start);
        progress.frameDone(frame + 1);
    }
    progress.finish(std::to_string(options.stills.size()) + " pictures into " + options.stillsDirectory,
                    lastFrame + 1, times, -1.0);
    return 0;
}
