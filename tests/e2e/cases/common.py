"""Steps most cases share: answering the prompt, finding the canvas, quitting with Escape."""
import time

from harness import screen
from harness.xserver import SCREEN

QUIT_WITHIN = 1.0       # real seconds from the key going down to the program's exit


def prompt_window(world, run):
    """Waits for the prompt's window, gives it the keyboard, and returns its id."""
    window = run.window(fullscreen=False)
    world.xserver.focus(window)
    return window


def answer(world, run, key):
    """Answers the prompt with key; returns (show window, its canvas, fullscreen)."""
    prompt = prompt_window(world, run)
    time.sleep(0.3)                         # a person reads the question first
    run.press(key)
    fullscreen = key in ("y", "z")
    if fullscreen:
        window = run.window(fullscreen=True, other_than=prompt)
    else:
        window = prompt
    world.xserver.focus(window)
    return window, show_canvas(world, window, fullscreen), fullscreen


def show_canvas(world, window, fullscreen):
    """The canvas of a show window as the show first draws it: letterboxed for the desktop when
    fullscreen, over the whole kept prompt window otherwise."""
    rect = world.xserver.geometry(window)
    if fullscreen:
        world.expect(rect == (0, 0) + SCREEN, "the fullscreen window covers %s, not the desktop" % (rect,))
        return screen.Canvas((0, 0) + SCREEN, screen.letterbox(*SCREEN))
    return screen.Canvas(rect, screen.STRETCHED)


def quit_with_escape(world, run, label="", allowed=(), held_since=None):
    """Holds Escape; expects exit status 0 within QUIT_WITHIN and no message of the program's
    own but the allowed lines. Returns (status, seconds from the key going down to the exit).
    held_since: the moment the caller put the key down itself, from which the time counts."""
    if held_since is None:
        run.go_on()         # a held program would see the key only queued, never down
    down = held_since if held_since is not None else time.monotonic()
    if held_since is None:
        world.xserver.key_down("Escape")
    time.sleep(0.12)
    world.xserver.key_up("Escape")
    status = run.wait_exit(QUIT_WITHIN + 10.0)
    latency = (run.exited_at or time.monotonic()) - down
    name = run.name + (" " + label if label else "")
    world.expect(status == 0, "%s: exit status %s after Escape" % (name, status))
    world.expect(latency <= QUIT_WITHIN, "%s: exited %.2f s after Escape" % (name, latency))
    expect_quiet(world, run, allowed)
    if status is None:
        run.kill()
    return status, latency


def expect_quiet(world, run, allowed=()):
    own = [line for line in run.own_messages() if line not in allowed]
    world.expect(not own, "%s: the program wrote %s" % (run.name, own[:5]))


def grab_moment(world, run, canvas, moment, now=False):
    """Holds the program at a moment of the show, takes a screenshot of the frame it stands at
    and compares it (queued unless now); the program stays held (see Run.hold_at). A hold that
    the show reached only after the moment ended is reported as a miss and not compared."""
    target = run.show_time((moment.clock, moment.at))
    taken_at = run.hold_at(target)
    if taken_at is None:
        world.expect(False, "%s: the show stopped before '%s'" % (run.name, moment.name))
        return None
    shot = world.grab(run, moment.name)
    shot.show_time = taken_at
    world.note("%s: '%s' due at %.2f s of the show, held at %.2f s" % (run.name, moment.name, target, taken_at))
    latest = run.show_time((moment.clock, moment.until))
    if not world.expect(taken_at <= latest,
                        "%s: the show was held at %.2f s for '%s', after it ends at %.2f s; not compared"
                        % (run.name, taken_at, moment.name, latest)):
        return None
    if now:
        return world.compare_now(shot, canvas, moment.picture)
    world.compare_later(shot, canvas, moment.picture)
    return True


def expect_not_stretched(world, run, canvas, moment):
    """The last screenshot must not also pass as a canvas stretched over the whole window."""
    shot, _, picture = world.shots[-1]
    stretched = screen.Canvas(canvas.rect, screen.STRETCHED)
    world.expect(screen.check(shot, stretched, picture),
                 "%s: '%s' in a %dx%d window is stretched, not letterboxed" % ((run.name, moment) + canvas.rect[2:]))
