/* Preloaded into the invitation by the end-to-end harness (tests/e2e/harness/holds.py): holds the
 * show at the frame the harness asks for, so that a screenshot shows that very frame however late
 * the harness itself runs on a busy machine.
 *
 * The harness writes a request, one line "SEQUENCE KIND FRAMES", to the file named by
 * QUOREL_E2E_HOLDS; a new sequence number is a new request, served once:
 *   capture FRAMES  hold at the show's time at which the capture (QUOREL_E2E_HOLD_CAPTURE, the wave
 *                   file the mixer writes) holds FRAMES frames of sound;
 *   sound FRAMES    the same, FRAMES after the capture's first sample louder than silence;
 *   next            hold after the next whole frame, wherever the show's time stands.
 * For the first two the program's monotonic clock stops at that time: the mixer mixes no further
 * and the frames drawn meanwhile all show that time; once one whole frame has been drawn at it,
 * the program stops itself (SIGSTOP) just after presenting it, with the X server done with every
 * request of the frame. When the harness lets it go on (SIGCONT), the clock goes on from where it
 * stood, so the time held is lost to no part of the show: the mixer does not make it up in a
 * burst, and the next moment the harness asks for still lies ahead. A "next" hold is a plain
 * stop at a frame's end: the program makes up the time it stood, as after any stop.
 *
 * The library sees each frame where the show presents it, in the window library's display call:
 * the window library itself may reach the buffer swap through a pointer of its own loader (SFML
 * 2.6 does), where no preloaded symbol can stand in between. Every request it takes up is
 * acknowledged in a file beside the request's (its name with ".taken"), so that the harness can
 * tell a show that does not go through the library from one that is merely slow.
 *
 * Without QUOREL_E2E_HOLDS the library only passes every call on. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define NANOSECONDS 1000000000LL
#define SILENCE 24 /* largest sample value still counted as silence, as the harness counts it */
#define HEADER_BYTES 4096 /* a wave header is read this far for its data chunk */

typedef int (*ClockGettime)(clockid_t, struct timespec*);
typedef void (*WindowDisplay)(void*);
typedef Display* (*CurrentDisplay)(void);

/* The clock: readings of CLOCK_MONOTONIC less the time the program stood held, and no later than
 * the pin while one is set. Read by every thread; pinned and moved on by the frame loop's. */
static pthread_mutex_t clockLock = PTHREAD_MUTEX_INITIALIZER;
static int64_t heldFor;  /* nanoseconds taken off every reading */
static int64_t pin = -1; /* the latest reading given while a hold is due; -1 for none */

static int64_t nextMonotonic(void)
{
    static ClockGettime next;
    if (!next)
        next = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
    struct timespec now;
    next(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NANOSECONDS + now.tv_nsec;
}

int clock_gettime(clockid_t id, struct timespec* reading)
{
    static ClockGettime next;
    if (!next)
        next = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
    const int result = next(id, reading);
    if (result != 0 || id != CLOCK_MONOTONIC)
        return result;
    pthread_mutex_lock(&clockLock);
    int64_t now = reading->tv_sec * NANOSECONDS + reading->tv_nsec - heldFor;
    if (pin >= 0 && now > pin)
        now = pin;
    pthread_mutex_unlock(&clockLock);
    reading->tv_sec = now / NANOSECONDS;
    reading->tv_nsec = now % NANOSECONDS;
    return 0;
}

static int64_t showClock(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NANOSECONDS + now.tv_nsec;
}

/* The capture as it grows: where its samples start, their layout, and its first loud frame. */
struct Capture {
    const char* path;
    ino_t inode;     /* the show's device writes a new file over the prompt's, */
    off_t size;      /* or the same one anew, from its start */
    long dataOffset; /* 0 while the header is incomplete */
    int channels;
    long rate;
    long long scanned; /* frames searched for sound */
    long long loud;    /* first frame louder than silence, -1 until found */
};

/* Reads the header's format and the start of its data chunk; 0 while either is missing. */
static int readLayout(struct Capture* capture, int file)
{
    unsigned char head[HEADER_BYTES];
    const ssize_t length = pread(file, head, sizeof head, 0);
    if (length < 12 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
        return 0;
    int channels = 0;
    long rate = 0;
    for (long at = 12; at + 8 <= length;) {
        uint32_t size;
        memcpy(&size, head + at + 4, 4);
        if (memcmp(head + at, "fmt ", 4) == 0 && at + 24 <= length) {
            uint16_t count, bits;
            uint32_t frequency;
            memcpy(&count, head + at + 10, 2);
            memcpy(&frequency, head + at + 12, 4);
            memcpy(&bits, head + at + 22, 2);
            if (bits != 16)
                return 0;
            channels = count;
            rate = (long)frequency;
        } else if (memcmp(head + at, "data", 4) == 0) {
            if (channels == 0 || rate == 0)
                return 0;
            capture->dataOffset = at + 8;
            capture->channels = channels;
            capture->rate = rate;
            return 1;
        }
        at += 8 + (long)size + (size & 1);
    }
    return 0;
}

/* Frames of sound in the capture so far, or -1 while it has none to count; finds the first loud
 * frame on the way when asked to. */
static long long captureFrames(struct Capture* capture, int findLoud)
{
    const int file = open(capture->path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    struct stat status;
    long long frames = -1;
    if (fstat(file, &status) == 0) {
        if (status.st_ino != capture->inode || status.st_size < capture->size) {
            capture->inode = status.st_ino;
            capture->dataOffset = 0;
            capture->scanned = 0;
            capture->loud = -1;
        }
        capture->size = status.st_size;
        if (capture->dataOffset || readLayout(capture, file)) {
            const long frameBytes = 2L * capture->channels;
            frames = (status.st_size - capture->dataOffset) / frameBytes;
            int16_t block[4096];
            while (findLoud && capture->loud < 0 && capture->scanned < frames) {
                const long long want = frames - capture->scanned;
                const long count = want * capture->channels < 4096
                                       ? (long)want * capture->channels
                                       : 4096 - 4096 % capture->channels;
                const ssize_t got = pread(file, block, (size_t)count * 2,
                                          capture->dataOffset + capture->scanned * frameBytes);
                if (got < frameBytes)
                    break;
                const long samples = (long)got / 2 - ((long)got / 2) % capture->channels;
                for (long i = 0; i < samples && capture->loud < 0; ++i)
                    if (block[i] > SILENCE || block[i] < -SILENCE)
                        capture->loud = capture->scanned + i / capture->channels;
                capture->scanned += samples / capture->channels;
            }
        }
    }
    close(file);
    return frames;
}

enum Kind { none, atCapture, afterSound, nextFrame };

struct Request {
    long sequence;
    enum Kind kind;
    long long frames;
};

/* The request file's line; sequence 0 when there is none or it cannot be read. */
static struct Request readRequest(const char* path)
{
    struct Request request = {0, none, 0};
    char line[128] = {0};
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return request;
    const ssize_t length = read(file, line, sizeof line - 1);
    close(file);
    char kind[16];
    if (length <= 0 || sscanf(line, "%ld %15s %lld", &request.sequence, kind, &request.frames) < 2)
        return request;
    if (strcmp(kind, "capture") == 0)
        request.kind = atCapture;
    else if (strcmp(kind, "sound") == 0)
        request.kind = afterSound;
    else if (strcmp(kind, "next") == 0)
        request.kind = nextFrame;
    else
        request.sequence = 0;
    return request;
}

/* The frame loop's side: what is asked, and how far it has come. */
static struct Request current;
static long served;            /* the last sequence number taken up */
static int pinnedAtLastSwap;   /* the clock stood at the pin when the last frame was presented */
static int framesSinceRequest; /* presented since a "next" request was taken up */

static void stopHere(Display* display)
{
    if (display)
        XSync(display, False); /* the frame is on the screen before the program stands */
    raise(SIGSTOP);
}

/* Tells the harness the request is taken up: its sequence number, renamed into place. */
static void acknowledge(const char* requestPath, long sequence)
{
    char taken[4096], partial[4096];
    if (snprintf(taken, sizeof taken, "%s.taken", requestPath) >= (int)sizeof taken ||
        snprintf(partial, sizeof partial, "%s.taken.part", requestPath) >= (int)sizeof partial)
        return;
    FILE* file = fopen(partial, "w");
    if (!file)
        return;
    fprintf(file, "%ld\n", sequence);
    if (fclose(file) == 0)
        rename(partial, taken);
}

/* Sets the pin at the show's time at which the capture will hold `frames`, estimated from what it
 * holds now; moved only earlier, as the mixer may have fallen behind its own time at one look. */
static void pinAt(struct Capture* capture, long long frames, long long have)
{
    const int64_t now = showClock();
    int64_t at = now + (frames - have) * NANOSECONDS / capture->rate;
    if (at < now)
        at = now;
    pthread_mutex_lock(&clockLock);
    if (pin < 0 || at < pin)
        pin = at;
    pthread_mutex_unlock(&clockLock);
}

static void holdIfDue(Display* display)
{
    static const char* requestPath;
    static struct Capture capture = {NULL, 0, 0, 0, 0, 0, 0, -1};
    static int looked;
    if (!looked) {
        looked = 1;
        requestPath = getenv("QUOREL_E2E_HOLDS");
        capture.path = getenv("QUOREL_E2E_HOLD_CAPTURE");
    }
    if (!requestPath)
        return;
    const struct Request asked = readRequest(requestPath);
    if (asked.sequence != 0 && asked.sequence != served) {
        served = asked.sequence;
        acknowledge(requestPath, served);
        current = asked;
        pinnedAtLastSwap = 0;
        framesSinceRequest = 0;
        pthread_mutex_lock(&clockLock);
        pin = -1;
        pthread_mutex_unlock(&clockLock);
    }
    if (current.kind == nextFrame) {
        if (++framesSinceRequest >= 2) {
            current.kind = none;
            stopHere(display);
        }
        return;
    }
    if (current.kind == none || !capture.path)
        return;
    if (pinnedAtLastSwap) {
        /* The frame just presented was drawn wholly at the pinned time. */
        current.kind = none;
        pinnedAtLastSwap = 0;
        stopHere(display);
        pthread_mutex_lock(&clockLock);
        heldFor = nextMonotonic() - pin;
        pin = -1;
        pthread_mutex_unlock(&clockLock);
        return;
    }
    /* The mixer's writer keeps up to a few kilobytes in its stream's buffer: written out, the file
     * holds all it has mixed, and the estimate is good to the mixer's period. */
    fflush(NULL);
    const long long have = captureFrames(&capture, current.kind == afterSound);
    if (have < 0)
        return;
    long long target = current.frames;
    if (current.kind == afterSound) {
        if (capture.loud < 0)
            return;
        target += capture.loud;
    }
    pinAt(&capture, target, have);
    pthread_mutex_lock(&clockLock);
    pinnedAtLastSwap = nextMonotonic() - heldFor >= pin;
    pthread_mutex_unlock(&clockLock);
}

/* The display of the show's current context: the window library's own connection, on which the
 * frame's requests went. */
static Display* showDisplay(void)
{
    static CurrentDisplay current;
    if (!current)
        current = (CurrentDisplay)dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay");
    return current ? current() : NULL;
}

/* sf::Window::display(): presents the frame (and waits out the frame limit), then holds if due. */
void presentFrame(void* window) __asm__("_ZN2sf6Window7displayEv");
void presentFrame(void* window)
{
    static WindowDisplay next;
    if (!next)
        next = (WindowDisplay)dlsym(RTLD_NEXT, "_ZN2sf6Window7displayEv");
    next(window);
    holdIfDue(showDisplay());
}
