/* Preloaded into the invitation by bench/live_frames.py: writes the monotonic time of every buffer
 * swap, in nanoseconds, one line each, to the file named by QUOREL_SWAP_LOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);

void glXSwapBuffers(void* display, unsigned long drawable)
{
    static SwapBuffers next;
    static FILE* log;
    if (!next)
        next = (SwapBuffers)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (!log && getenv("QUOREL_SWAP_LOG"))
        log = fopen(getenv("QUOREL_SWAP_LOG"), "w");
    next(display, drawable);
    if (log) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        fprintf(log, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fflush(log);
    }
}
