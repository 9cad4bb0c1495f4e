#include "Leftovers.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

std::vector<std::string>& files()
{
    static std::vector<std::string> noted;
    return noted;
}

std::vector<std::pair<pid_t, int>>& processes()
{
    static std::vector<std::pair<pid_t, int>> noted;
    return noted;
}

}  // namespace

namespace leftovers {

void noteFile(const std::string& path)
{
    files().push_back(path);
}

void forgetFile(const std::string& path)
{
    files().erase(std::remove(files().begin(), files().end(), path), files().end());
}

void noteProcess(pid_t process, int stopWith)
{
    processes().emplace_back(process, stopWith);
}

void forgetProcess(pid_t process)
{
    auto& noted = processes();
    noted.erase(std::remove_if(noted.begin(), noted.end(),
                               [process](const auto& p) { return p.first == process; }),
                noted.end());
}

void endProcessGroup(pid_t leader, int signal)
{
    // A helper that has not yet made its session (just forked) is still in the capture's own
    // group, which must not be signalled: then the helper alone.
    if (kill(-leader, signal) != 0)
        kill(leader, signal);
}

}  // namespace leftovers

void endRun(int status)
{
    for (auto p = processes().rbegin(); p != processes().rend(); ++p) {
        leftovers::endProcessGroup(p->first, p->second);
        while (waitpid(p->first, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (const std::string& file : files())
        unlink(file.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
