"""The window on bare screens of other sizes than the suite's (no window manager, as under a
compo machine's xinit): the window library alone would open the 800 x 600 window partly below a
wide screen's bottom edge; it opens in the middle of the screen, whole, and every scene is drawn
inside it."""
from harness import pictures, screen

from .common import answer, grab_moment, quit_with_escape

WINDOW = (800, 600)


def centred(size):
    return ((size[0] - WINDOW[0]) // 2, (size[1] - WINDOW[1]) // 2) + WINDOW


def on_screen(size):
    def case(world):
        world.use_xserver(size=size)
        label = "%dx%d" % size
        run = world.start(label)
        window, canvas, _ = answer(world, run, "n")
        rect = world.xserver.geometry(window)
        world.require(rect == centred(size), "%s: the window is at %s, not whole in the middle of the "
                      "screen at %s" % (label, rect, centred(size)))
        run.start_sound_clock()
        for moment in pictures.TIMELINE:
            grab_moment(world, run, canvas, moment)
        quit_with_escape(world, run)
    return case


CASES = {
    "placement-1920x1080": on_screen((1920, 1080)),
    "placement-1366x768": on_screen((1366, 768)),
}
