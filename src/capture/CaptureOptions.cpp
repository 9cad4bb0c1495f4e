#include "CaptureOptions.hpp"

#include "CanvasPlacement.hpp"
#include "Digits.hpp"
#include "ShowConstants.hpp"

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// A closed range of whole numbers, written once: the check and every message say the same.
struct Range {
    unsigned least, most;

    bool holds(unsigned value) const { return value >= least && value <= most; }
    std::string text() const { return std::to_string(least) + " to " + std::to_string(most); }
};

constexpr Range widthRange{16, 7680};  // pixels: 8K at most, within every OpenGL's viewport limits
constexpr Range heightRange{16, 4320};
constexpr Range fpsRange{1, 240};  // frame n starts at sample n * 44100 / fps, exact below this
constexpr Range secondsRange{0, 3600};  // --hold and --at: an hour of show is plenty
constexpr int maxDecimals = 6;
constexpr std::size_t maxCountDigits = 9;  // a whole number that fits in 32 bits
constexpr std::size_t helpColumn = 18;     // where --help's text starts after the option

std::string sizeRangeText()
{
    return std::to_string(widthRange.least) + "x" + std::to_string(heightRange.least) + " to " +
           std::to_string(widthRange.most) + "x" + std::to_string(heightRange.most);
}

// Exponent 0 gives 1. parseSeconds lets through at most maxDecimals digits, so a parsed time needs
// no more than 1000000.
std::int64_t powerOfTen(int exponent)
{
    std::int64_t power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

std::optional<unsigned> parseCount(const std::string& text)
{
    // The length is checked before the conversion: nine digits end at 999999999, so neither
    // std::stoul nor the cast can overflow. Leading zeros count too, so 0000000060 is refused.
    if (!allDigits(text) || text.size() > maxCountDigits)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(text));
}

// "12", "12.5", "0.25": within secondsRange, at most maxDecimals digits after the point.
std::optional<DecimalSeconds> parseSeconds(const std::string& text)
{
    // Without a point, find gives npos and substr(0, npos) takes the whole text: "12" is all whole
    // part with no fraction.
    const std::string::size_type point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (!allDigits(whole) || whole.size() > maxCountDigits)
        return std::nullopt;
    if (point != std::string::npos && (!allDigits(fraction) || fraction.size() > maxDecimals))
        return std::nullopt;
    DecimalSeconds seconds;
    seconds.decimals = static_cast<int>(fraction.size());
    // Joining the digits drops the point: "12.5" becomes 125 with decimals 1. Nine whole digits
    // and six decimals make at most 15, which fit in 64 bits.
    seconds.scaled = std::stoll(whole + fraction);
    // The limit is scaled up instead of the time being divided down, so nothing is rounded: 3600.0
    // is 36000 against 36000 and passes, 3600.1 is 36001 and is refused.
    if (seconds.scaled > std::int64_t(secondsRange.most) * powerOfTen(seconds.decimals))
        return std::nullopt;
    return seconds;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A still's own name: letters, digits, '-', '_' and '.', not first, so that it is a plain file
// name in the folder and nothing more.
bool isStillName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    // std::isalnum is undefined for negative values, which a char can hold for bytes above 127,
    // hence the cast. A slash is refused here, so a name cannot lead into another directory.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

std::string takeSize(const std::string& value, CaptureOptions& options)
{
    const std::string::size_type cross = value.find('x');
    const std::optional<unsigned> width =
        cross == std::string::npos ? std::nullopt : parseCount(value.substr(0, cross));
    const std::optional<unsigned> height =
        cross == std::string::npos ? std::nullopt : parseCount(value.substr(cross + 1));
    if (!width || !height)
        return "'" + value + "' is not a size like 1920x1080";
    if (!widthRange.holds(*width) || !heightRange.holds(*height))
        return value + " is out of range (" + sizeRangeText() + ")";
    options.width = *width;
    options.height = *height;
    return "";
}

std::string takeFps(const std::string& value, CaptureOptions& options)
{
    const std::optional<unsigned> fps = parseCount(value);
    if (!fps)
        return "'" + value + "' is not a whole number";
    // Zero passes parseCount and is stopped here, which keeps it from becoming the frame rate.
    if (!fpsRange.holds(*fps))
        return value + " is out of range (" + fpsRange.text() + ")";
    options.fps = *fps;
    return "";
}

std::string takeHold(const std::string& value, CaptureOptions& options)
{
    const std::optional<DecimalSeconds> hold = parseSeconds(value);
    if (!hold)
        return "'" + value + "' is not a number of seconds from " + secondsRange.text();
    options.hold = *hold;
    return "";
}

std::string takeNow(const std::string& value, CaptureOptions& options)
{
    // Stored before it is tested, so a bad value clears an earlier one. The test asks whether the
    // optional holds a time, not whether that time is nonzero.
    options.now = parseIsoTime(value);
    return options.now ? "" : "'" + value + "' is not a time like 2021-08-13T15:00:00Z";
}

std::string takeScale(const std::string& value, CaptureOptions& options)
{
    if (value == "exact")
        options.scale = Scale::exact;
    else if (value == "smooth")
        options.scale = Scale::smooth;
    else
        return "'" + value + "' is neither exact nor smooth";
    return "";
}

std::string takeStills(const std::string& value, CaptureOptions& options)
{
    // An empty directory must be refused, since an empty stillsDirectory is what tells the parser
    // that a video is wanted.
    if (value.empty())
        return "needs a directory";
    options.stillsDirectory = value;
    return "";
}

// "prompt", "34.5", "title=31" or "question=prompt": a list of pictures, each named once (a name
// given twice is a mistake in the list, and one of the two pictures would be lost).
std::string takeAt(const std::string& value, CaptureOptions& options)
{
    const std::string notAList =
        "'" + value + "' is not a list of show times like 1.5,title=34.5,prompt";
    std::set<std::string> seen;
    std::stringstream list(value);
    std::string item;
    options.stills.clear();
    while (std::getline(list, item, ',')) {
        StillRequest request;
        const std::string::size_type equals = item.find('=');
        const std::string when = equals == std::string::npos ? item : item.substr(equals + 1);
        if (when == "prompt") {
            request.prompt = true;
        } else if (const std::optional<DecimalSeconds> at = parseSeconds(when)) {
            request.at = *at;
        } else {
            return "'" + when + "' is not a show time in seconds from " + secondsRange.text() +
                   " nor prompt";
        }
        request.name = equals != std::string::npos ? item.substr(0, equals)
                       : request.prompt            ? "prompt"
                                                   : request.at.stillName();
        if (!isStillName(request.name))
            return "'" + request.name +
                   "' is not a picture's name (letters, digits, -, _ and ., not first)";
        if (!seen.insert(request.name).second)
            return "'" + item + "' asks a second time for " + request.name + ".png";
        options.stills.push_back(request);
    }
    if (options.stills.empty() || value.back() == ',')
        return notAList;
    return "";
}

std::string takeHeadless(const std::string&, CaptureOptions& options)
{
    options.headless = true;
    return "";
}

std::string takeForce(const std::string&, CaptureOptions& options)
{
    options.force = true;
    return "";
}

std::string takeHelp(const std::string&, CaptureOptions& options)
{
    options.help = true;
    return "";
}

const OptionRow* findOption(const std::string& name)
{
    // The whole argument must equal the row's name, so "--size=1920x1080" is unknown: a value
    // comes as the next argument. The returned pointer stays valid, as the table is static and
    // const.
    for (const OptionRow& row : optionTable())
        if (name == row.name)
            return &row;
    return nullptr;
}

// The checks between options, once all are read.
std::string checkTogether(const CaptureOptions& options, const std::set<std::string>& given,
                          const std::vector<std::string>& positional)
{
    if (!options.stillsDirectory.empty()) {
        if (!given.count("--at"))
            return "--stills needs --at with the show times of the pictures";
        if (given.count("--hold"))
            return "--hold belongs to a video, not to --stills";
        if (given.count("--force"))
            return "--force belongs to a video, not to --stills (pictures in DIR are always "
                   "replaced)";
        if (!positional.empty())
            return "--stills writes into its directory and takes no OUTPUT";
    } else {
        if (given.count("--at"))
            return "--at belongs to --stills";
        if (positional.empty())
            return "no OUTPUT given";
        if (positional.size() > 1)
            return "one OUTPUT only, not '" + positional[1] + "' as well";
        const std::string& output = positional[0];
        if (!endsWith(output, ".mkv") && !endsWith(output, ".mp4"))
            return "OUTPUT must end in .mkv (lossless) or .mp4 (for upload), not '" + output + "'";
        if (endsWith(output, ".mp4") && (options.width % 2 || options.height % 2))
            return "--size: an .mp4 needs an even width and height, not " +
                   std::to_string(options.width) + "x" + std::to_string(options.height);
    }
    if (options.scale == Scale::exact && exactPlacement(options.width, options.height).factor == 0)
        return "--scale exact needs a size of at least " + std::to_string(canvasWidth) + "x" +
               std::to_string(canvasHeight) + ", not " + std::to_string(options.width) + "x" +
               std::to_string(options.height);
    return "";
}

}  // namespace

std::int64_t DecimalSeconds::frameAt(unsigned fps) const
{
    // Multiplies before dividing, and the division drops the remainder: 0.99 s at 60 fps is 99 *
    // 60 / 100 = 59. The largest parsed time, 3600 s with six decimals, at 240 fps gives a product
    // near 8.6e11, well within 64 bits.
    return scaled * fps / powerOfTen(decimals);
}

std::int64_t DecimalSeconds::roundedFrames(unsigned fps) const
{
    const std::int64_t unit = powerOfTen(decimals);
    // Adds half a unit before dividing, with everything doubled to keep that half whole, so halves
    // round up: 0.125 s at 60 fps is 7.5 frames, (15000 + 1000) / 2000 = 8.
    return (2 * scaled * fps + unit) / (2 * unit);
}

std::string DecimalSeconds::stillName() const
{
    const std::int64_t unit = powerOfTen(decimals);
    const int shownDecimals = decimals < 2 ? 2 : decimals;
    const std::int64_t fraction = (scaled % unit) * powerOfTen(shownDecimals - decimals);
    char name[32];
    std::snprintf(name, sizeof name, "%04lld.%0*lld", static_cast<long long>(scaled / unit),
                  shownDecimals, static_cast<long long>(fraction));
    return name;
}

const std::vector<OptionRow>& optionTable()
{
    static const std::vector<OptionRow> table = {
        {"--size", "WxH", "picture size in pixels, " + sizeRangeText() + " (default 1920x1080)",
         takeSize},
        {"--scale", "exact|smooth",
         "exact: the canvas drawn 1:1 and enlarged by the largest whole factor\n"
         "that fits, sharp square pixels centred on black (3x inside 3840x2160);\n"
         "smooth: drawn at the picture's size and letterboxed, as the live\n"
         "fullscreen show (default: exact from a factor of 2 on, else smooth)",
         takeScale},
        {"--fps", "N", "frames per second, " + fpsRange.text() + " (default 60)", takeFps},
        {"--hold", "SECONDS", "how long the information screen is recorded (default 5)", takeHold},
        {"--now", "ISO-8601",
         "the date and time the countdown starts from, like\n"
         "2021-08-13T15:00:00+02:00 (default: the clock at start)",
         takeNow},
        {"--headless", nullptr,
         "draw on a private Xvfb even when DISPLAY names a display (one is\n"
         "started anyway when DISPLAY is unset)",
         takeHeadless},
        {"--force", nullptr,
         "replace OUTPUT if it exists (a read-only file never is); without it\n"
         "an existing OUTPUT stops the capture before it starts",
         takeForce},
        {"--stills", "DIR", "write PNG pictures into DIR instead of a video", takeStills},
        {"--at", "T1,NAME=T2,...",
         "the pictures' show times in seconds, DIR/0034.50.png, or DIR/NAME.png\n"
         "for NAME=34.5; \"prompt\" is the Fullscreen? screen, DIR/prompt.png",
         takeAt},
        {"--help", nullptr, "this text", takeHelp},
    };
    return table;
}

std::string captureUsage()
{
    std::string usage =
        "usage: quorel-capture [OPTION...] OUTPUT\n"
        "       quorel-capture --stills DIR --at T1,T2,... [OPTION...]\n"
        "\n"
        "Plays the invitation off-screen, every frame rendered, time taken from the frame count,\n"
        "and writes it with its soundtrack in exact sync.\n"
        "\n"
        "  OUTPUT          NAME.mkv: lossless (FFV1 video, FLAC audio);\n"
        "                  NAME.mp4: for upload (H.264, BT.709, CRF 16; High 4:4:4 when exact,\n"
        "                  which keeps every pixel's colour; High 4:2:0 when smooth; AAC asked\n"
        "                  for 256 kb/s, of which ffmpeg's encoder needs about 220 for this "
        "music)\n";
    for (const OptionRow& row : optionTable()) {
        std::string head =
            std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        head += head.size() + 1 < helpColumn ? std::string(helpColumn - head.size(), ' ')
                                             : "\n" + std::string(helpColumn, ' ');
        std::string text = row.help;
        for (std::string::size_type at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', at + 1))
            text.insert(at + 1, std::string(helpColumn, ' '));
        usage += head + text + "\n";
    }
    usage +=
        "\n"
        "Draws on the X display that DISPLAY names, or on a private Xvfb of its own without one;\n"
        "videos need ffmpeg. Works under scratch names beside OUTPUT and renames when done.\n"
        "Exit status: 0 done, 1 failed, 2 bad command line, 128 + the signal's number when "
        "stopped\n"
        "by Ctrl-C (130), SIGTERM, SIGHUP or SIGQUIT; nothing is left behind but a finished "
        "file.\n";
    return usage;
}

ParsedOptions parseCaptureOptions(const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    CaptureOptions& options = parsed.options;
    std::set<std::string> given;
    std::vector<std::string> positional;
    const auto refuse = [&parsed](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<long>(i) + 1,
                              arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        const OptionRow* row = findOption(argument == "-h" ? "--help" : argument);
        if (row == nullptr)
            return refuse("unknown option " + argument);
        std::string value;
        if (row->value != nullptr) {
            if (i + 1 >= arguments.size())
                return refuse(argument + " needs a value");
            value = arguments[++i];
        }
        const std::string problem = row->take(value, options);
        if (!problem.empty())
            return refuse(argument + ": " + problem);
        if (options.help)
            return parsed;
        given.insert(row->name);
    }

    const std::string problem = checkTogether(options, given, positional);
    if (!problem.empty())
        return refuse(problem);
    if (options.stillsDirectory.empty()) {
        options.output = positional[0];
        options.container = endsWith(options.output, ".mp4") ? CaptureOptions::Container::mp4
                                                             : CaptureOptions::Container::mkv;
    }
    if (!options.scale)
        options.scale =
            exactPlacement(options.width, options.height).factor >= smallestDefaultExactFactor
                ? Scale::exact
                : Scale::smooth;
    return parsed;
}
