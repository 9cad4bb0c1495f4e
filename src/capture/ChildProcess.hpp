#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A helper program of the capture (ffmpeg, Xvfb), run in a session of its own: a terminal's
// Ctrl-C, which goes to the whole foreground process group, never reaches it, so that the
// capture alone decides when it ends. It dies with the capture (the parent-death signal), reads
// the descriptor given as its input, and writes its messages to a scratch file, from which a
// failure is told in its own last lines. It is noted as a leftover until it has been waited for.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // The program's path on the search path, or "" when it is not there.
    static std::string find(const std::string& program);

    // Starts path with the arguments (the first is its name); input becomes its standard input
    // (-1: /dev/null) and passed, if not -1, its descriptor 3. stopWith ends it early.
    bool start(const std::string& path, const std::vector<std::string>& arguments, int input,
               int passed, int stopWith, std::string& error);
    // Whether it has ended, without waiting; status() then tells how.
    bool ended();
    // Waits for its end, looking every second at the stop signals and at stalled(): false if one
    // came or it stalled first.
    bool waitForEnd();
    // Ends it now with its stop signal and waits for it.
    void stop();

    // "exit status 1" or "killed by signal 9", once it has ended.
    std::string status() const;
    bool succeeded() const;
    // what, then its last lines: "WHAT:\n  NAME: line ...", or "WHAT, saying nothing".
    std::string lastWords(const std::string& what) const;
    // Processor seconds it has used so far, from /proc, its threads included; -1 if unknown.
    double processorSeconds() const;

    // True once the process has used no processor time for stallSeconds since watch() or the
    // last progress the waiter saw: a helper that neither reads nor works will never finish.
    bool stalled();
    // Starts the watch for a stall: at the start of a wait, and whenever the helper took something.
    void watch() { idleSince = -1.0; }
    static constexpr double stallSeconds = 10.0;

    std::string name;  // for messages: "ffmpeg", "Xvfb"

private:
    pid_t pid = -1;
    int exitStatus = 0;
    bool done = false;
    int logFd = -1;
    int stopWith = 0;
    double lastProcessorSeconds = -1.0;
    double idleSince = -1.0;  // steady seconds when its processor time last stood still
};
