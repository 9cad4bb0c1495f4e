"""The prompt: its texts, its window, the keys that answer it and those that do not."""
import os
import subprocess
import time

from harness import pictures, screen
from harness import capture as cap
from harness.show import TITLE

from .common import QUIT_WITHIN, answer, expect_quiet, grab_moment, prompt_window, quit_with_escape

# Keys that must leave the prompt as it is (F among them: the web page belongs to the show).
IGNORED_KEYS = ["Return", "KP_Enter", "space", "a", "f", "q", "x", "1", "Tab", "BackSpace", "Up"]

ICON_TIMEOUT = 5.0      # real seconds for a seen window to have its icon
ICON_POLL = 0.1

# Answer key, whether it means fullscreen.
ANSWERS = [("y", True), ("z", True), ("n", False)]

# Ways of leaving the prompt without a show: the keys held down together, in this order.
QUITS = [
    ("escape", ["Escape"]),
    ("escape-held-with-n", ["Escape", "n"]),    # the Escape test comes before the answer
]

SPEED = 4


def expect_prompt_unchanged(world, run, window, rect, label):
    world.expect(run.process.poll() is None, "%s: the program ended after %s" % (run.name, label))
    world.expect(world.xserver.find_windows(TITLE) == [window],
                 "%s: windows %s after %s, expected only the prompt's" % (run.name, world.xserver.find_windows(TITLE), label))
    world.expect(world.xserver.geometry(window) == rect, "%s: the prompt window moved or changed size after %s" % (run.name, label))
    world.expect(run.capture.find_sound() is None, "%s: something sounds after %s" % (run.name, label))
    world.compare_now(world.grab(run, "prompt after " + label), screen.Canvas(rect, screen.STRETCHED), pictures.PROMPT)


def logo_argb(world):
    """The embedded logo's pixels as the window system's icon holds them, 0xAARRGGBB."""
    raw = subprocess.run(["convert", os.path.join(world.assets, "logo.png"), "rgba:-"],
                         stdout=subprocess.PIPE, check=True).stdout
    return [(raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 4)]


def expect_logo_icon(world, window, label):
    """The window library sets the icon once the window is made, so on a busy machine the window
    can be seen a moment before its icon is there: it is waited for."""
    icon = cap.wait_for(lambda: world.xserver.icon(window), ICON_TIMEOUT, ICON_POLL)
    world.expect(icon is not None and icon[:2] == (512, 512),
                 "%s: the window's icon is %s, not the 512x512 logo" % (label, icon[:2] if icon else None))
    if icon and icon[:2] == (512, 512):
        world.expect(icon[2] == logo_argb(world), "%s: the window's icon is not the embedded logo" % label)


def prompt_screen(world):
    """The three texts in place in an 800 x 600 window with the logo as its icon; a resized
    prompt stretches them."""
    run = world.start("prompt")
    window = prompt_window(world, run)
    rect = world.xserver.geometry(window)
    world.expect(rect[2:] == (800, 600), "prompt: the window is %dx%d, not 800x600" % rect[2:])
    world.expect(not world.xserver.override_redirect(window), "prompt: the window is not an ordinary window")
    expect_logo_icon(world, window, "prompt")
    time.sleep(0.5)
    world.compare_now(world.grab(run, "prompt"), screen.Canvas(rect, screen.STRETCHED), pictures.PROMPT)

    world.xserver.move(window, 0, 0)
    world.xserver.resize(window, 1280, 720)
    time.sleep(0.5)
    rect = world.xserver.geometry(window)
    world.expect(rect == (0, 0, 1280, 720), "prompt: the window is at %s after resizing" % (rect,))
    shot = world.grab(run, "prompt resized")
    world.expect(screen.check(shot, screen.Canvas(rect, screen.letterbox(1280, 720)), pictures.PROMPT),
                 "prompt: the resized prompt is letterboxed instead of stretched")
    world.compare_now(shot, screen.Canvas(rect, screen.STRETCHED), pictures.PROMPT)
    quit_with_escape(world, run)


def prompt_keys(world):
    """Other keys change nothing; Y and Z open the show fullscreen, N keeps the window."""
    for key, fullscreen in ANSWERS:
        run = world.start("answer-" + key, speed=SPEED)
        prompt = prompt_window(world, run)
        rect = world.xserver.geometry(prompt)
        time.sleep(0.3)
        for ignored in IGNORED_KEYS:
            run.press(ignored)
        time.sleep(0.3)
        expect_prompt_unchanged(world, run, prompt, rect, "keys " + " ".join(IGNORED_KEYS))

        window, canvas, shown_fullscreen = answer(world, run, key)
        # The answer on screen first; the program stands held at its frame while the window is
        # looked at.
        run.start_sound_clock()
        grab_moment(world, run, canvas, pictures.MOMENTS["answer"], now=True)
        if fullscreen:
            world.expect(world.xserver.override_redirect(window),
                         "answer-%s: the show's window is not a fullscreen window" % key)
            expect_logo_icon(world, window, "answer-" + key)
            world.expect(prompt not in world.xserver.find_windows(TITLE),
                         "answer-%s: the prompt's window is still shown" % key)
        else:
            time.sleep(0.2)
            world.expect(world.xserver.find_windows(TITLE) == [prompt] and world.xserver.geometry(prompt) == rect,
                         "answer-%s: the show does not keep the prompt's window as it was" % key)
        quit_with_escape(world, run)


def prompt_quits(world):
    """Escape at the prompt ends the program with status 0 and no show."""
    for name, keys in QUITS:
        run = world.start(name)
        prompt = prompt_window(world, run)
        time.sleep(0.5)
        down = time.monotonic()
        for key in keys:
            world.xserver.key_down(key)
        time.sleep(0.12)
        for key in reversed(keys):
            world.xserver.key_up(key)
        # Watch for a show window until the program has ended.
        windows = set()
        while run.process.poll() is None and time.monotonic() - down < QUIT_WITHIN + 10:
            windows.update(world.xserver.find_windows(TITLE))
            time.sleep(0.02)
        status = run.wait_exit(1.0)
        latency = run.exited_at - down if run.exited_at else None
        world.note("%s: exit status %s, %.2f s after the key" % (name, status, latency or -1))
        world.expect(status == 0, "%s: exit status %s" % (name, status))
        world.expect(latency is not None and latency <= QUIT_WITHIN, "%s: exited %s s after the key" % (name, latency))
        world.expect(windows <= {prompt}, "%s: another window appeared: %s" % (name, windows - {prompt}))
        world.expect(cap.Capture(run.capture_path).find_sound() is None, "%s: the show's sound played" % name)
        expect_quiet(world, run)


CASES = {
    "prompt-screen": prompt_screen,
    "prompt-keys": prompt_keys,
    "prompt-quits": prompt_quits,
}
