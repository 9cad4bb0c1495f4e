#include "CaptureStills.hpp"

#include "Failure.hpp"
#include "FrameLoop.hpp"
#include "FrameReader.hpp"
#include "OffscreenShow.hpp"
#include "PngFile.hpp"
#include "Progress.hpp"
#include "Prompt.hpp"
#include "ShowSetUp.hpp"
#include "StopSignals.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace {

// The prompt screen, readied by the entry point's own setUpPrompt and drawn by the Prompt, on a
// hidden window of its own.
bool writePromptStill(const CaptureOptions& options, const std::string& file, std::string& error)
{
    // The reader comes first because it decides the window size, which need not be options.width
    // by options.height.
    FrameReader reader(*options.scale, options.width, options.height);
    sf::RenderWindow window;
    openHiddenWindow(window, reader.windowWidth(), reader.windowHeight());
    Prompt prompt(&window);
    setUpPrompt(prompt, true);  // keeps the hidden window
    prepareCanvas(prompt, reader.windowWidth(), reader.windowHeight());
    prompt.draw();
    return writePng(reader.read(), file, error);
}

// The frames asked for are written as PNGs, each to every file that wants it.
class StillFrames : public FrameLoop {
public:
    StillFrames(OffscreenShow& recording, FrameReader& reader, Progress& progress,
                PhaseTimes& times,
                const std::map<std::int64_t, std::vector<std::string>>& framesWanted)
        : FrameLoop(recording, reader, progress, times), framesWanted(framesWanted)
    {
    }

private:
    bool wants(std::int64_t) override { return true; }

    std::optional<int> take(std::int64_t frame) override
    {
        const auto wanted = framesWanted.find(frame);
        if (wanted == framesWanted.end())
            return std::nullopt;
        const FramePicture& picture = readBack();
        const PhaseTimer timer(times.writing);
        std::string error;
        for (const std::string& file : wanted->second)
            if (!writePng(picture, file, error))
                return fail(error);
        return std::nullopt;
    }

    const std::map<std::int64_t, std::vector<std::string>>& framesWanted;
};

}  // namespace

int captureStills(const CaptureOptions& options, const UnixTime& countdownStart)
{
    const std::filesystem::path directory(options.stillsDirectory);
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (made)
        return fail("cannot write into " + options.stillsDirectory + ": " + made.message());
    if (!std::filesystem::is_directory(directory))
        return fail("cannot write into " + options.stillsDirectory + ": not a directory");
    if (access(directory.c_str(), W_OK) != 0)
        return fail("cannot write into " + options.stillsDirectory + ": " + std::strerror(errno));

    std::string error;
    std::map<std::int64_t, std::vector<std::string>>
        framesWanted;  // frame number to files, in frame order
    for (const StillRequest& still : options.stills) {
        const std::string file = (directory / (still.name + ".png")).string();
        if (!still.prompt) {
            framesWanted[still.at.frameAt(options.fps)].push_back(file);
            continue;
        }
        if (!writePromptStill(options, file, error))
            return fail(error);
        if (stopSignal() != 0)
            return stopped();
    }
    if (framesWanted.empty())
        return 0;

    FrameReader reader(*options.scale, options.width, options.height);
    OffscreenShow recording(reader.windowWidth(), reader.windowHeight(), options.fps,
                            countdownStart);
    if (!recording.ready())
        return fail("the embedded tracks did not decode");
    // Every frame up to the last picture is drawn: the hello line moves once per frame drawn.
    const std::int64_t frames = framesWanted.rbegin()->first + 1;
    Progress progress(frames, options.fps);
    PhaseTimes times;
    StillFrames stills(recording, reader, progress, times, framesWanted);
    if (const std::optional<int> status = stills.run(frames))
        return *status;
    progress.finish(std::to_string(options.stills.size()) + " pictures into " +
                        options.stillsDirectory,
                    frames, times, "writing PNGs", -1.0);
    return 0;
}
