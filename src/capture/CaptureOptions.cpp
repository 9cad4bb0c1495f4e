#include "CaptureOptions.hpp"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>
#include <sstream>

namespace {

constexpr unsigned minSide = 16;        // pixels: the smallest picture worth encoding
constexpr unsigned maxWidth = 7680;     // pixels: 8K, within every OpenGL's viewport limits
constexpr unsigned maxHeight = 4320;
constexpr unsigned minFps = 1;
constexpr unsigned maxFps = 240;        // frame n starts at sample n * 44100 / fps, exact below this
constexpr std::int64_t maxSeconds = 3600;  // for --hold and --at: an hour of show is plenty
constexpr int maxDecimals = 6;

std::int64_t powerOfTen(int exponent)
{
    std::int64_t power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A whole number of at most nine digits.
std::optional<unsigned> parseCount(const std::string& text)
{
    if (!allDigits(text) || text.size() > 9)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(text));
}

// "12", "12.5", "0.25": non-negative, at most maxDecimals digits after the point.
std::optional<DecimalSeconds> parseSeconds(const std::string& text)
{
    const std::string::size_type point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (!allDigits(whole) || whole.size() > 6)
        return std::nullopt;
    if (point != std::string::npos && (!allDigits(fraction) || fraction.size() > maxDecimals))
        return std::nullopt;
    DecimalSeconds seconds;
    seconds.decimals = static_cast<int>(fraction.size());
    seconds.scaled = std::stoll(whole + fraction);
    if (seconds.scaled > maxSeconds * powerOfTen(seconds.decimals))
        return std::nullopt;
    return seconds;
}

std::optional<std::pair<unsigned, unsigned>> parseSize(const std::string& text)
{
    const std::string::size_type cross = text.find('x');
    if (cross == std::string::npos)
        return std::nullopt;
    const std::optional<unsigned> width = parseCount(text.substr(0, cross));
    const std::optional<unsigned> height = parseCount(text.substr(cross + 1));
    if (!width || !height)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

std::int64_t DecimalSeconds::frameAt(unsigned fps) const
{
    return scaled * fps / powerOfTen(decimals);
}

std::int64_t DecimalSeconds::roundedFrames(unsigned fps) const
{
    const std::int64_t unit = powerOfTen(decimals);
    return (2 * scaled * fps + unit) / (2 * unit);
}

std::string DecimalSeconds::stillName() const
{
    const std::int64_t unit = powerOfTen(decimals);
    const int shownDecimals = decimals < 2 ? 2 : decimals;
    const std::int64_t fraction = (scaled % unit) * powerOfTen(shownDecimals - decimals);
    char name[32];
    std::snprintf(name, sizeof name, "%04lld.%0*lld", static_cast<long long>(scaled / unit), shownDecimals,
                  static_cast<long long>(fraction));
    return name;
}

std::optional<UnixTime> parseIsoTime(const std::string& text)
{
    // YYYY-MM-DDTHH:MM:SS, an optional fraction, then Z or an offset +HH:MM / -HH:MM.
    int year, month, day, hour, minute, second, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &used) != 6 || used != 19)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    std::string rest = text.substr(19);
    std::int64_t fractionNanoseconds = 0;
    if (!rest.empty() && rest[0] == '.') {
        std::string::size_type digits = 1;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
            ++digits;
        const std::string fraction = rest.substr(1, digits - 1);
        if (fraction.empty() || fraction.size() > 9)
            return std::nullopt;
        fractionNanoseconds = std::stoll(fraction) * powerOfTen(9 - static_cast<int>(fraction.size()));
        rest = rest.substr(digits);
    }
    std::int64_t offsetSeconds = 0;
    if (rest == "Z") {
        offsetSeconds = 0;
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' &&
               allDigits(rest.substr(1, 2)) && allDigits(rest.substr(4, 2))) {
        const int offsetHours = std::stoi(rest.substr(1, 2));
        const int offsetMinutes = std::stoi(rest.substr(4, 2));
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (rest[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const std::int64_t seconds =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
        hour * 3600 + minute * 60 + second - offsetSeconds;
    UnixTime time;
    time.seconds = seconds;
    time.nanoseconds = fractionNanoseconds;
    return time;
}

std::string captureUsage()
{
    return "usage: quorel-capture [--size WxH] [--fps N] [--hold SECONDS] [--now ISO-8601] OUTPUT\n"
           "       quorel-capture --stills DIR --at T1,T2,... [--size WxH] [--fps N] [--now ISO-8601]\n"
           "\n"
           "Plays the invitation off-screen, every frame rendered, time taken from the frame count,\n"
           "and writes it with its soundtrack in exact sync.\n"
           "\n"
           "  OUTPUT          NAME.mkv: lossless (FFV1 video, FLAC audio);\n"
           "                  NAME.mp4: for upload (H.264 high, yuv420p, CRF 16, AAC 256 kb/s)\n"
           "  --size WxH      picture size in pixels, 16x16 to 7680x4320 (default 1920x1080);\n"
           "                  the 4:3 canvas is letterboxed into it as in fullscreen\n"
           "  --fps N         frames per second, 1 to 240 (default 60)\n"
           "  --hold SECONDS  how long the information screen is recorded (default 5)\n"
           "  --now ISO-8601  the date and time the countdown starts from, like\n"
           "                  2021-08-13T15:00:00+02:00 (default: the clock at start)\n"
           "  --stills DIR    write PNG pictures into DIR instead of a video\n"
           "  --at T1,T2,...  show times in seconds of the pictures, DIR/0034.50.png and so on;\n"
           "                  \"prompt\" is the Fullscreen? screen, DIR/prompt.png\n"
           "  --help          this text\n"
           "\n"
           "Needs an X display (xvfb-run gives one) and ffmpeg for videos. Writes OUTPUT.partial and\n"
           "renames it when done. Exit status: 0 done, 1 failed, 2 bad command line, 130 or 143\n"
           "stopped by Ctrl-C or SIGTERM (nothing is left under the output's name).\n";
}

ParsedOptions parseCaptureOptions(const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    CaptureOptions& options = parsed.options;
    bool holdGiven = false;
    bool atGiven = false;
    std::vector<std::string> positional;

    const auto fail = [&parsed](const std::string& message) {
        parsed.error = message;
        return parsed;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return parsed;
        }
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0 || argument == "--") {
            if (argument == "--") {
                positional.insert(positional.end(), arguments.begin() + static_cast<long>(i) + 1,
                                  arguments.end());
                break;
            }
            if (argument.size() > 1 && argument[0] == '-')
                return fail("unknown option " + argument);
            positional.push_back(argument);
            continue;
        }
        if (argument != "--size" && argument != "--fps" && argument != "--hold" && argument != "--now" &&
            argument != "--stills" && argument != "--at")
            return fail("unknown option " + argument);
        if (i + 1 >= arguments.size())
            return fail(argument + " needs a value");
        const std::string& value = arguments[++i];

        if (argument == "--size") {
            const auto size = parseSize(value);
            if (!size)
                return fail("--size: '" + value + "' is not a size like 1920x1080");
            if (size->first < minSide || size->second < minSide || size->first > maxWidth ||
                size->second > maxHeight)
                return fail("--size: " + value + " is out of range (16x16 to 7680x4320)");
            options.width = size->first;
            options.height = size->second;
        } else if (argument == "--fps") {
            const auto fps = parseCount(value);
            if (!fps)
                return fail("--fps: '" + value + "' is not a whole number");
            if (*fps < minFps || *fps > maxFps)
                return fail("--fps: " + value + " is out of range (1 to 240)");
            options.fps = *fps;
        } else if (argument == "--hold") {
            const auto hold = parseSeconds(value);
            if (!hold)
                return fail("--hold: '" + value + "' is not a number of seconds from 0 to 3600");
            options.hold = *hold;
            holdGiven = true;
        } else if (argument == "--now") {
            options.now = parseIsoTime(value);
            if (!options.now)
                return fail("--now: '" + value + "' is not a time like 2021-08-13T15:00:00Z");
        } else if (argument == "--stills") {
            if (value.empty())
                return fail("--stills needs a directory");
            options.stillsDirectory = value;
        } else {  // --at
            atGiven = true;
            std::set<std::string> seen;
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) {
                StillRequest request;
                if (item == "prompt") {
                    request.prompt = true;
                } else {
                    const auto at = parseSeconds(item);
                    if (!at)
                        return fail("--at: '" + item + "' is not a show time in seconds from 0 to 3600");
                    request.at = *at;
                }
                const std::string name = request.prompt ? "prompt" : request.at.stillName();
                if (seen.insert(name).second)
                    options.stills.push_back(request);
            }
            if (options.stills.empty() || value.back() == ',')
                return fail("--at: '" + value + "' is not a list of show times like 1.5,34.5");
        }
    }

    if (!options.stillsDirectory.empty()) {
        if (!atGiven)
            return fail("--stills needs --at with the show times of the pictures");
        if (holdGiven)
            return fail("--hold belongs to a video, not to --stills");
        if (!positional.empty())
            return fail("--stills writes into its directory and takes no OUTPUT");
        return parsed;
    }
    if (atGiven)
        return fail("--at belongs to --stills");
    if (positional.empty())
        return fail("no OUTPUT given");
    if (positional.size() > 1)
        return fail("one OUTPUT only, not '" + positional[1] + "' as well");
    options.output = positional[0];
    if (endsWith(options.output, ".mkv"))
        options.container = CaptureOptions::Container::mkv;
    else if (endsWith(options.output, ".mp4"))
        options.container = CaptureOptions::Container::mp4;
    else
        return fail("OUTPUT must end in .mkv (lossless) or .mp4 (for upload), not '" + options.output + "'");
    if (options.container == CaptureOptions::Container::mp4 && (options.width % 2 || options.height % 2))
        return fail("--size: an .mp4 needs an even width and height, not " + std::to_string(options.width) +
                    "x" + std::to_string(options.height));
    return parsed;
}
