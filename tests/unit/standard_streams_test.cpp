// Descriptors 0 to 2 closed at start get /dev/null; the open ones are left as they are.
#include "StandardStreams.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string target(int fd)
{
    char path[256] = {};
    const ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Runs in a child, which may close its standard streams; exit status 0 means all held.
TEST(StandardStreams, ClosedOnesGetDevNull)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const std::string output = target(1);
        close(0);
        close(2);
        openClosedStandardStreams();
        const bool held =
            target(0) == "/dev/null" && target(2) == "/dev/null" && target(1) == output;
        _exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a descriptor was left closed or changed";
}

}  // namespace
