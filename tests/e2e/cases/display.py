"""Desktops and limits the show cannot use as they are: it says why in one line and exits 1 where
it cannot start (no display, a refused connection, no such screen, no GLX, 8 or 15 bits, the
second screen of two with SFML 2.5, too few open files, too little address space), and runs where
it can (low limits that are enough, a 16-bit desktop, fullscreen without RandR, a bare X server
that resets between clients, the second screen with SFML 2.6) instead of crashing."""
import os
import re
import subprocess
import time

from checks import Unfinished
from harness import pictures, screen
from harness.xserver import missing_display

from .common import answer, expect_quiet, grab_moment, prompt_window, quit_with_escape
from .faults import stderr_text

PROGRAM = "quorel-invitation: "
NEEDS_DESKTOP = " (the invitation needs an X11 or XWayland desktop)"
NOT_SET = PROGRAM + "DISPLAY is not set" + NEEDS_DESKTOP
NO_DISPLAY = PROGRAM + 'cannot open the X display "%s"' + NEEDS_DESKTOP
REFUSED = PROGRAM + ('the X display "%s" refused the connection: Authorization required, but no '
                     'authorization protocol specified')
COOKIE = "0123456789abcdef0123456789abcdef"   # the only one the refusing server lets in
NO_GLX = PROGRAM + 'the X display "%s" offers no OpenGL (GLX) visual'
NO_SCREEN = PROGRAM + 'the X display "%s" has no screen -1 (it has 1)'
FIFTEEN_BITS = PROGRAM + ('the X display "%s" has a 15-bit screen, on which the window library opens no '
                          'window; 16, 24 and 32 bits work')
REFUSED_ON_SECOND_SCREEN = PROGRAM + ('the X display "%s" refused the window: BadMatch (invalid parameter '
                                      'attributes) in X_CreateColormap (the window library may take another '
                                      "screen's visual: try screen 0 of the display)")
FEW_FILES = PROGRAM + "only 4 files may be open at once (ulimit -n 4); the show needs 8"
# The software renderer's threads, which the address space the show needs depends on, as many
# whatever the machine's processors.
RENDERER_THREADS = ["env", "LP_NUM_THREADS=2"]
SMALL_ADDRESS_SPACE = PROGRAM + ("the address space is limited to 488 MB (ulimit -v 500000); the show needs "
                                 "550 MB, with software OpenGL on 2 threads")
# Limits that were once refused but are enough: the show runs under them.
LOW_BUT_ENOUGH = ["-n 12", "-v 1200000"]
NO_DESKTOP_SIZE = PROGRAM + ("the X display reports no desktop size (no RandR extension); "
                             "the show runs in a window instead of fullscreen")
CANNOT_START = 1
SECOND_SCREEN = (1024, 768, 24)
OPENS_ON_SECOND_SCREEN = (2, 6)     # the first SFML that opens its window on the screen DISPLAY names
START_TIMEOUT = 20.0            # real seconds for a program that cannot start to say so and exit
SPEED = 4


def own_lines(run):
    return [line for line in run.own_messages() if line]


def cannot_start(world, label, expected_line, **options):
    """The program ends at once with status 1 and one line of its own, opening no window."""
    run = world.start(label, **options)
    status = run.wait_exit(START_TIMEOUT)
    world.note("%s: exit status %s; wrote %s" % (label, status, own_lines(run)))
    world.expect(status == CANNOT_START, "%s: exit status %s, expected %d" % (label, status, CANNOT_START))
    line = expected_line(world)
    world.expect(own_lines(run) == [line], "%s: wrote %s, expected only %r" % (label, own_lines(run), line))
    world.expect("Segmentation" not in stderr_text(run) and "Aborted" not in stderr_text(run),
                 "%s: the program crashed" % label)


def no_display(world):
    cannot_start(world, "no-display", lambda w: NOT_SET, display=None)


def missing(world):
    name = missing_display()
    cannot_start(world, "missing-display", lambda w: NO_DISPLAY % name, display=name)


def refused(world):
    """The server lets in only clients with the cookie of its authorization file, and the
    program has none: the server's reason in one line, said once."""
    cookies = os.path.join(world.dir, "cookies")
    subprocess.run(["xauth", "-q", "-f", cookies, "add", ":0", ".", COOKIE], check=True)
    world.use_xserver(auth=cookies)
    cannot_start(world, "refused", lambda w: REFUSED % w.xserver.display)


def no_glx(world):
    world.use_xserver(without=("GLX",))
    cannot_start(world, "no-glx", lambda w: NO_GLX % w.xserver.display)


def eight_bits(world):
    world.use_xserver(depth=8)
    cannot_start(world, "eight-bits", lambda w: NO_GLX % w.xserver.display)


def no_such_screen(world):
    cannot_start(world, "no-such-screen", lambda w: NO_SCREEN % (w.xserver.display + ".-1"),
                 display=world.xserver.display + ".-1")


def fifteen_bits(world):
    world.use_xserver(depth=15)
    cannot_start(world, "fifteen-bits", lambda w: FIFTEEN_BITS % w.xserver.display)


def window_library(program):
    """(major, minor) of the window library the program links, as the loader finds it."""
    listed = subprocess.run(["ldd", program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True).stdout
    found = re.search(r"libsfml-window\.so\.(\d+)\.(\d+)", listed)
    if not found:
        raise Unfinished("cannot tell which SFML %s links:\n%s" % (program, listed))
    return tuple(int(number) for number in found.groups())


def second_screen(world):
    """DISPLAY names the second screen of two, of another depth than the first. SFML 2.5 takes
    the first screen's visual for it, which the server refuses: one line and status 1. SFML 2.6
    opens the prompt on the screen named: it is drawn there, and Escape quits."""
    world.use_xserver(depth=16, more_screens=[SECOND_SCREEN])
    display = world.xserver.display + ".1"
    version = window_library(world.program)
    world.note("second-screen: the program links SFML %d.%d" % version)
    if version < OPENS_ON_SECOND_SCREEN:
        cannot_start(world, "second-screen", lambda w: REFUSED_ON_SECOND_SCREEN % display, display=display)
        return
    run = world.start("second-screen", sound="null", display=display)
    window = prompt_window(world, run)
    place = dict(line.split("=", 1) for line in world.xserver.run(
        "xdotool", "getwindowgeometry", "--shell", str(window)).split() if "=" in line)
    rect = world.xserver.geometry(window)
    world.note("second-screen: the prompt at %dx%d+%d+%d on screen %s"
               % (rect[2:] + rect[:2] + (place.get("SCREEN"),)))
    world.expect(place.get("SCREEN") == "1", "second-screen: the prompt is on screen %s, not 1" % place.get("SCREEN"))
    world.expect(rect[0] >= 0 and rect[1] >= 0 and rect[0] + rect[2] <= SECOND_SCREEN[0]
                 and rect[1] + rect[3] <= SECOND_SCREEN[1],
                 "second-screen: the prompt at %s lies off the screen" % (rect,))
    time.sleep(0.5)                 # its first frames drawn
    path = os.path.join(run.dir, "prompt.ppm")
    world.xserver.run("import", "-display", display, "-window", "root", "-depth", "8", "ppm:" + path, timeout=20)
    world.compare_now(screen.Shot(path), screen.Canvas(rect, screen.STRETCHED), pictures.PROMPT)
    quit_with_escape(world, run)


def under_ulimit(*limits):
    return RENDERER_THREADS + ["sh", "-c", "".join("ulimit %s; " % limit for limit in limits) + 'exec "$0"']


def limited(label, limit, line):
    """Started under a shell's ulimit: one line that names the limit, before any window."""
    def case(world):
        cannot_start(world, label, lambda w: line, wrapper=under_ulimit(limit))
    return case


def enough(world):
    """Under limits low but measured to be enough, the show runs as usual."""
    run = runs_on(world, "low-limits", "y", wrapper=under_ulimit(*LOW_BUT_ENOUGH))
    quit_with_escape(world, run)


BARE_STARTS = 30
BARE_QUIT_WITHIN = 10.0         # real seconds


def bare_server(world):
    """A bare X server, as xinit starts it: no window manager, and a reset whenever its last
    client leaves. Each of BARE_STARTS starts reaches the prompt and quits with status 0. The X
    server, the program and a busy loop share one CPU, as on a loaded machine, where a program
    that let go of its first connection before the window library made its own found the server
    resetting and aborted (11 starts of 40)."""
    world.use_xserver(reset=True)
    cpu = str(min(os.sched_getaffinity(0)))
    os.sched_setaffinity(world.xserver.process.pid, {int(cpu)})
    busy = subprocess.Popen(["taskset", "-c", cpu, "sh", "-c", "while :; do :; done"])
    failed = 0
    try:
        for index in range(BARE_STARTS):
            run = world.start("start-%d" % index, sound="null", wrapper=["taskset", "-c", cpu])
            try:
                prompt_window(world, run)
            except Unfinished as problem:  # recorded, and the next start tried
                failed += 1
                world.expect(False, str(problem))
                continue
            # Held until the program ends: on a CPU this busy it may read the key late, and
            # Escape counts only while it is down.
            world.xserver.key_down("Escape")
            status = run.wait_exit(BARE_QUIT_WITHIN)
            world.xserver.key_up("Escape")
            world.expect(status == 0, "start-%d: exit status %s after Escape" % (index, status))
            expect_quiet(world, run)
            failed += status != 0
            run.close()
    finally:
        busy.kill()
        busy.wait()
    world.note("bare server: %d starts, %d failed" % (BARE_STARTS, failed))


def runs_on(world, label, key, wrapper=()):
    """The show as usual in the window the answer asks for: its answer on screen, then Escape."""
    run = world.start(label, speed=SPEED, wrapper=wrapper)
    _, canvas, _ = answer(world, run, key)
    run.start_sound_clock()
    grab_moment(world, run, canvas, pictures.MOMENTS["answer"], now=True)
    return run


def sixteen_bits(key):
    def case(world):
        world.use_xserver(depth=16)
        label = "depth-16-" + ("fullscreen" if key == "y" else "windowed")
        run = runs_on(world, label, key)
        quit_with_escape(world, run)
    return case


def no_randr_fullscreen(world):
    """Yes to fullscreen on a server without RandR: the show runs in an 800 x 600 window."""
    world.use_xserver(without=("RANDR",))
    run = world.start("no-randr", speed=SPEED)
    prompt = prompt_window(world, run)
    run.press("y")
    window = run.window(fullscreen=False, other_than=prompt)
    rect = world.xserver.geometry(window)
    world.expect(rect[2:] == (800, 600), "no-randr: the show's window is %dx%d, not 800x600" % rect[2:])
    world.xserver.focus(window)
    run.start_sound_clock()
    grab_moment(world, run, screen.Canvas(rect, screen.STRETCHED), pictures.MOMENTS["answer"], now=True)
    world.expect(own_lines(run) == [NO_DESKTOP_SIZE], "no-randr: wrote %s, expected only %r"
                 % (own_lines(run), NO_DESKTOP_SIZE))
    quit_with_escape(world, run, allowed=[NO_DESKTOP_SIZE])


CASES = {
    "display-none": no_display,
    "display-missing": missing,
    "display-refused": refused,
    "display-no-glx": no_glx,
    "display-8-bit": eight_bits,
    "display-15-bit": fifteen_bits,
    "display-no-such-screen": no_such_screen,
    "display-second-screen": second_screen,
    "display-bare-server": bare_server,
    "limit-open-files": limited("few-files", "-n 4", FEW_FILES),
    "limit-address-space": limited("small-address-space", "-v 500000", SMALL_ADDRESS_SPACE),
    "limit-low-but-enough": enough,
    "display-16-bit-windowed": sixteen_bits("n"),
    "display-16-bit-fullscreen": sixteen_bits("y"),
    "display-no-randr-fullscreen": no_randr_fullscreen,
}
