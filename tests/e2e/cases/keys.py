"""Keys during the show beyond plain F and Escape: F with modifiers opens the web page too, and
any event that reaches the window while Escape is held down closes it."""
import time

from harness import pictures
from harness.show import WEB_PAGE

from .common import QUIT_WITHIN, answer, expect_quiet, grab_moment

SPEED = 4
MODIFIED_F = ["shift+f", "ctrl+f", "alt+f"]


def modified_f(world):
    """Shift+F, Ctrl+F and Alt+F each run the opener once; the show goes on in its window."""
    run = world.start("modified-f", speed=SPEED)
    _, canvas, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.clock.wait(run.show_time(("beats", 8.0)))
    for combo in MODIFIED_F:
        run.press(combo)
        time.sleep(0.2)
    time.sleep(0.5)
    calls = run.opener_calls()
    world.expect(calls == [("1", WEB_PAGE)] * len(MODIFIED_F),
                 "modified-f: opener calls %s after %s" % (calls, ", ".join(MODIFIED_F)))
    grab_moment(world, run, canvas, pictures.MOMENTS["white title"])
    run.press("Escape")
    world.expect(run.wait_exit(QUIT_WITHIN + 5) == 0, "modified-f: no exit status 0 after Escape")


def escape_held_then_mouse(world):
    """Escape goes down while the keyboard belongs to no window of the show; the show ends only
    when the next event, a pointer move into its window, arrives."""
    run = world.start("escape-then-mouse", speed=SPEED)
    window, _, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.clock.wait(run.show_time(("beats", 8.0)))
    x, y, width, height = world.xserver.geometry(window)
    world.xserver.pointer(max(0, x - 20), max(0, y - 20))
    world.xserver.focus(world.xserver.root_window())
    time.sleep(0.3)
    world.xserver.key_down("Escape")
    time.sleep(0.5)
    world.expect(run.process.poll() is None, "escape-then-mouse: the show ended before any event reached it")
    down = time.monotonic()
    world.xserver.pointer(x + width // 2, y + height // 2)
    status = run.wait_exit(QUIT_WITHIN + 5)
    world.xserver.key_up("Escape")
    latency = (run.exited_at or time.monotonic()) - down
    world.note("escape-then-mouse: exit status %s, %.2f s after the pointer moved in" % (status, latency))
    world.expect(status == 0, "escape-then-mouse: exit status %s" % status)
    world.expect(latency <= QUIT_WITHIN, "escape-then-mouse: exited %.2f s after the pointer moved in" % latency)
    expect_quiet(world, run)


CASES = {
    "show-keys-modified-f": modified_f,
    "show-keys-escape-then-mouse": escape_held_then_mouse,
}
