#pragma once

#include <sys/types.h>

#include <string>

// What a capture must not leave behind: its scratch files and its helper processes. Each is noted
// when made and forgotten once it is done with; the end of the run removes and ends whatever is
// still noted, on every way out, the X server's loss included.
namespace leftovers {

void noteFile(const std::string& path);
void forgetFile(const std::string& path);
// stopWith: the signal that ends the process (SIGKILL for ffmpeg, whose file is a scratch file;
// SIGTERM for Xvfb, which then removes its own lock and socket).
void noteProcess(pid_t process, int stopWith);
void forgetProcess(pid_t process);
// Sends the signal to the helper's whole process group (its session's, made at its start), so
// that what it started itself ends with it: a wrapper script's real ffmpeg, say.
void endProcessGroup(pid_t leader, int signal);

}  // namespace leftovers

// Ends the run with the status: what is still noted is removed and ended, processes in the
// reverse order of their start (ffmpeg before the X server), and the process exits at once,
// without the window library's clean-up at exit, which would talk to an X server that is gone.
[[noreturn]] void endRun(int status);
