#include "StandardStreams.hpp"

#if defined(_WIN32)

// Windows gives its window system and sound no descriptors, so none can land on 0 to 2.
void openClosedStandardStreams() {}

#else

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

#endif
