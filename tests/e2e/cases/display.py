"""Desktops the show cannot use as they are: it says why and exits 1 where it cannot start, and
runs where it can (a 16-bit desktop, fullscreen without RandR) instead of crashing."""
from harness import pictures, screen
from harness.xserver import missing_display

from .common import answer, grab_moment, prompt_window, quit_with_escape
from .faults import stderr_text

PROGRAM = "quorel-invitation: "
NO_DISPLAY = PROGRAM + ('cannot open the X display "%s" (is DISPLAY set? the invitation needs an X11 '
                        'or XWayland desktop)')
NO_GLX = PROGRAM + 'the X display "%s" offers no OpenGL (GLX) visual'
NO_DESKTOP_SIZE = PROGRAM + ("the X display reports no desktop size (no RandR extension); "
                             "the show runs in a window instead of fullscreen")
CANNOT_START = 1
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
    cannot_start(world, "no-display", lambda w: NO_DISPLAY % "", display=None)


def missing(world):
    name = missing_display()
    cannot_start(world, "missing-display", lambda w: NO_DISPLAY % name, display=name)


def no_glx(world):
    world.use_xserver(without=("GLX",))
    cannot_start(world, "no-glx", lambda w: NO_GLX % w.xserver.display)


def eight_bits(world):
    world.use_xserver(depth=8)
    cannot_start(world, "eight-bits", lambda w: NO_GLX % w.xserver.display)


def runs_on(world, label, key):
    """The show as usual in the window the answer asks for: its answer on screen, then Escape."""
    run = world.start(label, speed=SPEED)
    _, canvas, _ = answer(world, run, key)
    run.start_sound_clock()
    grab_moment(world, run, canvas, pictures.MOMENTS["answer"], freeze=True, now=True)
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
    grab_moment(world, run, screen.Canvas(rect, screen.STRETCHED), pictures.MOMENTS["answer"],
                freeze=True, now=True)
    world.expect(own_lines(run) == [NO_DESKTOP_SIZE], "no-randr: wrote %s, expected only %r"
                 % (own_lines(run), NO_DESKTOP_SIZE))
    quit_with_escape(world, run, allowed=[NO_DESKTOP_SIZE])


CASES = {
    "display-none": no_display,
    "display-missing": missing,
    "display-no-glx": no_glx,
    "display-8-bit": eight_bits,
    "display-16-bit-windowed": sixteen_bits("n"),
    "display-16-bit-fullscreen": sixteen_bits("y"),
    "display-no-randr-fullscreen": no_randr_fullscreen,
}
