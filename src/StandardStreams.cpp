#include "StandardStreams.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void openClosedStandardStreams()
{
    constexpr int lastStandardStream = 2;  // standard error
    for (int fd = 0; fd <= lastStandardStream; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open returns the lowest free descriptor: this one, as those below it are taken.
        const int opened = open("/dev/null", O_RDWR);
        if (opened != fd && opened != -1)
            close(opened);
    }
}
