#pragma once

#include "UnixTime.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A time written in decimal, kept exact: value / 10^decimals seconds. Frame numbers come from it by
// integer arithmetic, so 34.5 s at 60 fps is frame 2070 and not 2069.999.
struct DecimalSeconds {
    std::int64_t scaled = 0;  // the digits without the point
    int decimals = 0;         // digits after the point

    // The last frame whose show time n / fps is not later than this time.
    std::int64_t frameAt(unsigned fps) const;
    // The nearest whole number of frames to this length of time.
    std::int64_t roundedFrames(unsigned fps) const;
    // "0034.50": four digits before the point and at least two after, as many as were written.
    std::string stillName() const;
};

// One picture asked for with --at: the prompt screen, or the frame at a show time.
struct StillRequest {
    std::string name;  // the file's name without .png: NAME= if given, else "prompt" or "0034.50"
    bool prompt = false;
    DecimalSeconds at;
};

// How the 800 x 600 canvas reaches the picture: drawn 1:1 and enlarged by a whole factor with
// every pixel kept square and sharp, or drawn at the picture's size as the live fullscreen show.
enum class Scale { exact, smooth };

struct CaptureOptions {
    enum class Container { mkv, mp4 };

    unsigned width = 1920;
    unsigned height = 1080;
    unsigned fps = 60;
    DecimalSeconds hold{5, 0};
    std::optional<UnixTime> now;  // --now; otherwise the wall clock at start
    std::optional<Scale> scale;   // --scale; the parser fills in the default
    bool headless = false;        // a private X server even when DISPLAY names one
    bool force = false;           // --force: an existing OUTPUT is replaced (never a read-only one)
    std::string output;           // the video's file name
    Container container = Container::mkv;
    std::string stillsDirectory;  // non-empty: write stills instead of a video
    std::vector<StillRequest> stills;
    bool help = false;
};

// One option of the command line: what --help says of it and how its value is taken.
struct OptionRow {
    const char* name;   // "--size"
    const char* value;  // "WxH" in --help; nullptr for an option that takes none
    std::string help;   // --help's text, lines after the first indented
    // Takes the value into options; "" or why it is not one (the message's words after the name).
    std::function<std::string(const std::string& value, CaptureOptions& options)> take;
};

// Every option, in --help's order.
const std::vector<OptionRow>& optionTable();

// The options, or a one-line reason why the command line is not one.
struct ParsedOptions {
    CaptureOptions options;
    std::string error;
};

ParsedOptions parseCaptureOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string captureUsage();
