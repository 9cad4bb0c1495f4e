/* Preloaded into the invitation (or the floor loop) by the live benchmarks: at every buffer swap
 * it writes one line to the file named by QUOREL_SWAP_LOG, of five numbers:
 *   the monotonic time, the process's CPU time (all threads: software OpenGL rasterises on
 *   worker threads) and the swapping thread's CPU time, in nanoseconds, each read after the
 *   swap; then the draw calls and the vertices they drew since the swap before.
 * Draws are counted at glDrawArrays and glDrawElements, the two calls the window library draws
 * with. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapBuffers)(void* display, unsigned long drawable);
typedef void (*DrawArrays)(unsigned mode, int first, int count);
typedef void (*DrawElements)(unsigned mode, int count, unsigned type, const void* indices);

static unsigned long long draws, vertices;

static long long nanoseconds(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void glDrawArrays(unsigned mode, int first, int count)
{
    static DrawArrays next;
    if (!next)
        next = (DrawArrays)dlsym(RTLD_NEXT, "glDrawArrays");
    ++draws;
    vertices += (unsigned long long)count;
    next(mode, first, count);
}

void glDrawElements(unsigned mode, int count, unsigned type, const void* indices)
{
    static DrawElements next;
    if (!next)
        next = (DrawElements)dlsym(RTLD_NEXT, "glDrawElements");
    ++draws;
    vertices += (unsigned long long)count;
    next(mode, count, type, indices);
}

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
        fprintf(log, "%lld %lld %lld %llu %llu\n", nanoseconds(CLOCK_MONOTONIC),
                nanoseconds(CLOCK_PROCESS_CPUTIME_ID), nanoseconds(CLOCK_THREAD_CPUTIME_ID), draws,
                vertices);
        fflush(log);
    }
    draws = 0;
    vertices = 0;
}
