#include "ChildProcess.hpp"

#include "Leftovers.hpp"
#include "StopSignals.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

constexpr int lastLinesShown = 5;  // of a helper's messages, when it fails
constexpr int passedFd = 3;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void becomeChild(const char* path, char* const* argv, int input, int passed, int log,
                              pid_t parent)
{
    setsid();
    // The death signal covers only a parent that dies after this call, hence the check of the
    // parent's pid that follows.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)  // the capture died before the line above
        _exit(127);
    // Ignored signals and the signal mask survive exec, so both are reset; otherwise the helper
    // could start deaf to its stop signal.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM})
        sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int nothing = open("/dev/null", O_RDWR);
    if (passed >= 0)
        dup2(passed, passedFd);
    dup2(input >= 0 ? input : nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    // The copies made by dup2 stay open across exec; everything above them is closed, from 4 on if
    // a descriptor was passed, else from 3.
    close_range(passed >= 0 ? passedFd + 1 : passedFd, ~0U, 0);
    execve(path, argv, environ);
    // _exit and not exit: the child must not flush stdio buffers or run exit handlers copied from
    // the capture.
    _exit(127);
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (pid > 0 && !done)
        stop();
    if (logFd >= 0)
        close(logFd);
}

std::string ChildProcess::find(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& arguments,
                         int input, int passed, int stopWith, std::string& error)
{
    if (logFd >= 0)  // a start again after a failed one
        close(logFd);
    done = false;
    char logName[] = "/tmp/quorel-capture-log-XXXXXX";
    logFd = mkostemp(logName, O_CLOEXEC);
    if (logFd < 0) {
        error = "cannot make a scratch file for " + name + "'s messages: " + std::strerror(errno);
        return false;
    }
    unlink(logName);  // gone with the last descriptor

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
        becomeChild(path.c_str(), argv.data(), input, passed, logFd, parent);
    if (pid < 0) {
        error = "cannot start " + name + ": " + std::strerror(errno);
        return false;
    }
    this->stopWith = stopWith;
    leftovers::noteProcess(pid, stopWith);
    return true;
}

bool ChildProcess::ended()
{
    if (done)
        return true;
    int status = 0;
    // WNOHANG gives 0 while the helper still runs, which counts as not ended.
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    exitStatus = status;
    done = true;
    leftovers::forgetProcess(pid);
    return true;
}

bool ChildProcess::waitForEnd()
{
    const SecondTicks ticks;
    watch();
    while (!done) {
        int status = 0;
        // This blocks until the helper ends or a signal interrupts it; the ticks provide such
        // interruptions, so the checks below get their turn.
        const pid_t waited = waitpid(pid, &status, 0);
        if (waited == pid) {
            exitStatus = status;
            done = true;
            leftovers::forgetProcess(pid);
        } else if (stopSignal() != 0 || stalled()) {
            return false;
        }
    }
    return true;
}

void ChildProcess::stop()
{
    if (pid <= 0 || done)
        return;
    leftovers::endProcessGroup(pid, stopWith);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus = status;
    done = true;
    leftovers::forgetProcess(pid);
}

std::string ChildProcess::status() const
{
    if (WIFSIGNALED(exitStatus))
        return "killed by signal " + std::to_string(WTERMSIG(exitStatus));
    return "exit status " + std::to_string(WEXITSTATUS(exitStatus));
}

bool ChildProcess::succeeded() const
{
    return done && WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0;
}

std::string ChildProcess::lastWords(const std::string& what) const
{
    std::string log;
    char chunk[4096];
    for (off_t at = 0;;) {
        // pread leaves the file offset alone, which the helper's standard error shares; a plain
        // read would move the place where the helper writes next.
        const ssize_t got = pread(logFd, chunk, sizeof chunk, at);
        if (got <= 0)
            break;
        log.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    std::deque<std::string> last;
    std::stringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        last.push_back(line);
        if (last.size() > lastLinesShown)
            last.pop_front();
    }
    if (last.empty())
        return what + ", saying nothing";
    std::string message = what + ":";
    for (const std::string& shown : last)
        message += "\n  " + name + ": " + shown;
    return message;
}

double ChildProcess::processorSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::string::size_type nameEnd = text.rfind(')');  // the name may hold spaces
    // Without a stat file the text is empty, no bracket is found, and the time is unknown.
    if (nameEnd == std::string::npos)
        return -1.0;
    std::stringstream fields(text.substr(nameEnd + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {  // field 3 is the state; 14 and 15 the times
        if (index == 14)
            user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            // The times are in clock ticks: with 100 a second, 250 user and 50 system ticks make
            // 3.0 seconds.
            return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1.0;
}

bool ChildProcess::stalled()
{
    const double used = processorSeconds();
    const double now = steadySeconds();
    // The first call after watch() only sets the baseline. If the time then stands at 2.5 from
    // second 100 on, second 105 gives false and second 110 true. An unknown time, -1 at each call,
    // counts as standing still.
    if (used != lastProcessorSeconds || idleSince < 0.0) {
        lastProcessorSeconds = used;
        idleSince = now;
        return false;
    }
    return now - idleSince >= stallSeconds;
}
