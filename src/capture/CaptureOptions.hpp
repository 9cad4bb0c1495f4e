#pragma once

#include "UnixTime.hpp"

#include <cstdint>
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
    bool prompt = false;
    DecimalSeconds at;
};

struct CaptureOptions {
    enum class Container { mkv, mp4 };

    unsigned width = 1920;
    unsigned height = 1080;
    unsigned fps = 60;
    DecimalSeconds hold{5, 0};
    std::optional<UnixTime> now;                    // --now; otherwise the wall clock at start
    std::string output;                             // the video's file name
    Container container = Container::mkv;
    std::string stillsDirectory;                    // non-empty: write stills instead of a video
    std::vector<StillRequest> stills;
    bool help = false;
};

// The options, or a one-line reason why the command line is not one.
struct ParsedOptions {
    CaptureOptions options;
    std::string error;
};

ParsedOptions parseCaptureOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string captureUsage();

// "2021-08-13T15:00:00Z", "2021-08-13T15:00:00.25+02:00".
std::optional<UnixTime> parseIsoTime(const std::string& text);
