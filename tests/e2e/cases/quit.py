"""Escape ends the program with status 0 in every state of the show, and at any moment."""
import os
import random
import time

from harness import capture as cap
from harness import pictures
from harness.clock import BPM, HANDOVER

from .common import answer, grab_moment, prompt_window, quit_with_escape

SPEED = 4

# State, answer key, the moment (well inside the state) at which Escape goes down.
STATES = [
    (2, "n", "answer"),
    (3, "y", "second refusal row"),
    (4, "n", "moving rainbow title"),
    (5, "y", "hello crawl"),
    (6, "n", "raster bars"),
    (7, "y", "greetings"),
    (8, "n", "information"),
]

QUITS_PER_CASE = 5
PROMPT_SPAN = 1.0       # show seconds before the answer that a random quit may fall at the prompt
SHOW_SPAN = 37.5        # show seconds from the intro's start to well inside the information screen


def state_at(run, show_time):
    """The state the timeline is in at a show time, from its thresholds."""
    if show_time < HANDOVER:
        return 2
    beats = (show_time - run.clock.main_offset()) * BPM / 60
    for state, until in ((3, 16), (4, 48), (5, 51.5), (6, 53.5)):
        if beats < until:
            return state
    return 7 if show_time - run.clock.main_offset() < main_length(run) else 8


def main_length(run):
    return cap.Capture(run.world.references["music"]).frames() / cap.RATE


def escape_in_states(world, rows):
    for state, key, moment_name in rows:
        moment = pictures.MOMENTS[moment_name]
        run = world.start("state-%d" % state, speed=SPEED)
        _, canvas, _ = answer(world, run, key)
        run.start_sound_clock()
        grab_moment(world, run, canvas, moment, freeze=True, now=True)
        at = run.clock.now()
        world.expect(state_at(run, at) == state, "state-%d: Escape fell in state %d" % (state, state_at(run, at)))
        status, latency = quit_with_escape(world, run)
        world.note("state %d (%s): Escape at %.2f s of the show, exit status %s after %.2f s"
                   % (state, "fullscreen" if key == "y" else "windowed", at, status, latency))


def escape_early(world):
    escape_in_states(world, STATES[:4])


def escape_late(world):
    escape_in_states(world, STATES[4:])


def random_quits(world, part):
    """QUITS_PER_CASE runs, each quitting at a random moment from the prompt to the information
    screen; the seed is printed, and QUOREL_E2E_SEED repeats a series."""
    seed = int(os.environ.get("QUOREL_E2E_SEED", random.SystemRandom().randrange(1 << 30)))
    world.note("random quits, part %d: seed %d" % (part, seed))
    chooser = random.Random(seed * 10 + part)
    for index in range(QUITS_PER_CASE):
        at = chooser.uniform(-PROMPT_SPAN, SHOW_SPAN)
        key = chooser.choice("nyz")
        run = world.start("quit-%d" % index, speed=SPEED)
        if at < 0:
            prompt_window(world, run)
            time.sleep((PROMPT_SPAN + at) / SPEED)
            where = "prompt"
        else:
            answer(world, run, key)
            run.start_sound_clock()
            run.clock.wait(at)
            at = run.clock.now()
            where = "state %d" % state_at(run, at)
        status, latency = quit_with_escape(world, run)
        world.note("quit %d.%d: answer %s, Escape at %+.2f s of the show (%s), exit status %s after %.2f s"
                   % (part, index, key if at >= 0 else "-", at, where, status, latency))


CASES = {
    "escape-states-early": escape_early,
    "escape-states-late": escape_late,
}
for part in range(1, 5):
    CASES["random-quits-%d" % part] = lambda world, part=part: random_quits(world, part)
