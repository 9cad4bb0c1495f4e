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

from checks import Unfinished
from harness import pictures, screen
from harness.show import WEB_PAGE

from cases.common import prompt_window, quit_with_escape, show_canvas
from cases.timeline import whole_show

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
            raise Unfinished("the window %d has %d child windows, not one client area" % (window, len(children)))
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


def show_windowed(world):
    whole_show(world, "n", start, answer, WINE_WEB_PAGE, OPENER_WAIT)


def show_fullscreen(world):
    whole_show(world, "y", start, answer, WINE_WEB_PAGE, OPENER_WAIT)


CASES = {
    "prompt": prompt,
    "show-windowed": show_windowed,
    "show-fullscreen": show_fullscreen,
}
