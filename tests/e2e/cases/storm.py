"""Thirty seconds of random keys (never Escape or F), pointer moves and resizes, tiny sizes among
them, in real time: the show neither crashes nor hangs, keeps its sound, and letterboxes its
canvas again once the storm is over."""
import os
import random
import time

from harness import pictures, sound

from .common import answer, grab_moment, quit_with_escape
from .window import resize_to

STORM_LENGTH = 30.0     # real seconds
BURST = 0.5             # real seconds of actions sent in one xdotool call
TINY_SIZES = [(1, 1), (1, 600), (800, 1)]
# Every key but Escape (quits) and F (opens the web page), modifiers and keypad included.
KEYS = ([chr(c) for c in range(ord("a"), ord("z") + 1) if chr(c) != "f"]
        + [str(d) for d in range(10)]
        + ["space", "Return", "Tab", "BackSpace", "Delete", "Insert", "Home", "End", "Prior", "Next",
           "Up", "Down", "Left", "Right", "F1", "F5", "F11", "F12", "minus", "comma", "period",
           "KP_Enter", "KP_Add", "KP_5", "Shift_L", "Shift_R", "Control_L", "Alt_L", "Super_L",
           "Caps_Lock", "Menu", "Pause"])


def burst(chooser, window, forced_size):
    """One burst of actions as xdotool arguments; every key that goes down comes up again."""
    args, spent = [], 0.0
    if forced_size:
        args += ["windowsize", str(window), str(forced_size[0]), str(forced_size[1])]
    while spent < BURST:
        action = chooser.random()
        if action < 0.55:
            keys = chooser.sample(KEYS, chooser.choice((1, 1, 1, 2, 3)))
            hold = chooser.uniform(0.01, 0.15)
            args += ["keydown"] + ["+".join(keys)] + ["sleep", "%.3f" % hold] + ["keyup", "+".join(keys)]
            spent += hold
        elif action < 0.8:
            args += ["mousemove", str(chooser.randrange(1280)), str(chooser.randrange(1024))]
        elif action < 0.95:
            args += ["windowsize", str(window), str(chooser.randint(1, 1600)), str(chooser.randint(1, 1200))]
        else:
            args += ["windowmove", str(window), str(chooser.randrange(-200, 1200)), str(chooser.randrange(-200, 1000))]
        pause = chooser.uniform(0.0, 0.04)
        args += ["sleep", "%.3f" % pause]
        spent += pause
    return args


def storm(world):
    seed = int(os.environ.get("QUOREL_E2E_SEED", random.SystemRandom().randrange(1 << 30)))
    world.note("storm: seed %d" % seed)
    chooser = random.Random(seed)
    run = world.start("storm")
    window, _, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.go_on()
    started = time.monotonic()
    bursts = 0
    while time.monotonic() - started < STORM_LENGTH:
        forced = TINY_SIZES[bursts] if bursts < len(TINY_SIZES) else None
        world.xserver.run("xdotool", *burst(chooser, window, forced), timeout=30, check=False)
        bursts += 1
        if run.process.poll() is not None:
            break
    world.note("storm: %d bursts in %.1f s, ending at %.1f s of the show"
               % (bursts, time.monotonic() - started, run.clock.now()))
    world.expect(run.process.poll() is None, "storm: the program ended during the storm (status %s)" % run.process.poll())
    if run.process.poll() is not None:
        return

    # After the storm the show goes on, letterboxed for the window's new size.
    wide = resize_to(world, window, 1280, 720)
    world.xserver.focus(window)
    for name in ("raster bars", "information"):
        grab_moment(world, run, wide, pictures.MOMENTS[name])
    status, _ = quit_with_escape(world, run)
    world.note("storm: exit status %s" % status)
    sound.analyse(world, run, strict_sync=False)


CASES = {"storm": storm}
