"""The Windows executable's cases: the prompt, the whole show windowed (N) and fullscreen (Y),
each checked with the e2e harness's pictures, sound analysis and stand-in opener.

What differs from the Linux program is only the way there: the program runs under `wine`; a
window that is not fullscreen carries a frame that Wine draws itself (the test X servers have no
window manager), so the canvas is the window's client area, the X window inside the frame; and
the web page reaches the stand-in `xdg-open` through the Windows shell and Wine's browser
bridge, which hands it the address with a slash appended.
"""
import re
import time

from harness import pictures, screen, sound
from harness.show import TITLE, WEB_PAGE

from cases.common import expect_not_stretched, expect_quiet, grab_moment, prompt_window, quit_with_escape, show_canvas

WINE = ("wine",)
WINE_WEB_PAGE = WEB_PAGE + "/"      # as Wine's browser bridge passes the address on
CLIENT_TIMEOUT = 5.0                # real seconds for Wine to make a window's client area
OPENER_WAIT = 10.0                  # real seconds for the Windows shell to have reached the opener


def start(world, name):
    return world.start(name, wrapper=WINE)


def client_rect(world, window, timeout=CLIENT_TIMEOUT):
    """(x, y, width, height) on the screen of the client area inside Wine's frame: the window's
    one child X window, which Wine makes a little after the frame."""
    deadline = time.monotonic() + timeout
    while True:
        out = world.xserver.run("xwininfo", "-children", "-id", str(window), check=False)
        children = re.findall(r"^\s+0x[0-9a-f]+ .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)$",
                              out, re.M)
        if len(children) == 1:
            width, height, x, y = (int(v) for v in children[0])
            return (x, y, width, height)
        if time.monotonic() > deadline:
            raise AssertionError("the window %d has %d child windows, not one client area" % (window, len(children)))
        time.sleep(0.05)


def answer(world, run, key):
    """Answers the prompt with key; returns (show window, its canvas, fullscreen)."""
    prompt = prompt_window(world, run)
    time.sleep(0.3)                         # a person reads the question first
    run.press(key)
    if key in ("y", "z"):
        window = run.window(fullscreen=True, other_than=prompt)
        world.xserver.focus(window)
        return window, show_canvas(world, window, True), True
    world.xserver.focus(prompt)
    return prompt, screen.Canvas(client_rect(world, prompt), screen.STRETCHED), False


def prompt(world):
    """The prompt's three texts in an 800 x 600 window, nothing sounding; Escape ends with 0."""
    run = start(world, "prompt")
    window = prompt_window(world, run)
    rect = client_rect(world, window)
    world.expect(rect[2:] == (800, 600), "prompt: the client area is %dx%d, not 800x600" % rect[2:])
    time.sleep(0.5)
    world.compare_now(world.grab(run, "prompt"), screen.Canvas(rect, screen.STRETCHED), pictures.PROMPT)
    world.expect(run.capture.find_sound() is None, "prompt: something sounds at the prompt")
    quit_with_escape(world, run)


def wait_for_opener(run, timeout):
    deadline = time.monotonic() + timeout
    while not run.opener_calls() and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)                 # a second call would come within this
    return run.opener_calls()


def whole_show(world, key):
    """The answer, every moment of the timeline by screenshot, the sound with the handover 4.0 s
    into the intro, and F on the information screen reaching the opener once."""
    mode = "fullscreen" if key == "y" else "windowed"
    run = start(world, mode)
    window, canvas, fullscreen = answer(world, run, key)
    run.start_sound_clock()
    for moment in pictures.TIMELINE:
        if grab_moment(world, run, canvas, moment, freeze=True) and fullscreen and moment.name == "information":
            expect_not_stretched(world, run, canvas, moment.name)

    run.press("f")
    if fullscreen:
        status = run.wait_exit(OPENER_WAIT)
        world.expect(status == 0, "%s: exit status %s after F" % (run.name, status))
        calls = wait_for_opener(run, OPENER_WAIT)
        world.expect(calls == [("0", WINE_WEB_PAGE)],
                     "%s: opener calls %s, expected one with %s after the window closed"
                     % (run.name, calls, WINE_WEB_PAGE))
        expect_quiet(world, run)
    else:
        calls = wait_for_opener(run, OPENER_WAIT)
        world.expect(calls == [("1", WINE_WEB_PAGE)],
                     "%s: opener calls %s, expected one with %s and the window still shown"
                     % (run.name, calls, WINE_WEB_PAGE))
        world.expect(run.process.poll() is None, "%s: the program ended after F in a window" % run.name)
        world.expect(window in world.xserver.find_windows(TITLE), "%s: the window is gone after F" % run.name)
        world.compare_later(world.grab(run, "information after F"), canvas, pictures.INFORMATION)
        quit_with_escape(world, run)
    sound.analyse(world, run)


def show_windowed(world):
    whole_show(world, "n")


def show_fullscreen(world):
    whole_show(world, "y")


CASES = {
    "prompt": prompt,
    "show-windowed": show_windowed,
    "show-fullscreen": show_fullscreen,
}
