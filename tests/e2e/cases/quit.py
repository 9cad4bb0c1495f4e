"""Escape ends the program with status 0 in every state of the show, and at any moment."""
import os
import random
import time

from harness import capture as cap
from harness import pictures
from harness.clock import BPM, HANDOVER, STATE_ENDS

from .common import answer, prompt_window, quit_with_escape

SPEED = 4
# The three short states run in real time: once a held program goes on, it reads Escape in its next
# frame, and at SPEED state 5 leaves it 0.2 real seconds for that after its moment, states 6 and 7
# less; at real speed a frame has four times the room on a busy machine.
SHORT_STATE_SPEED = 1
# The raster bars from just after they start, for the most room before the greetings.
EARLY_RASTER_BARS = pictures.Moment("raster bars", "beats", 51.9, 53.4, pictures.MOMENTS["raster bars"].picture)

# State, answer key, the moment (inside the state) at which Escape goes down, the speed.
STATES = [
    (2, "n", pictures.MOMENTS["answer"], SHORT_STATE_SPEED),
    (3, "y", pictures.MOMENTS["second refusal row"], SPEED),
    (4, "n", pictures.MOMENTS["moving rainbow title"], SPEED),
    (5, "y", pictures.MOMENTS["hello crawl"], SHORT_STATE_SPEED),
    (6, "n", EARLY_RASTER_BARS, SHORT_STATE_SPEED),
    (7, "y", pictures.MOMENTS["greetings"], SHORT_STATE_SPEED),
    (8, "n", pictures.MOMENTS["information"], SPEED),
]

QUITS_PER_CASE = 5
PROMPT_SPAN = 1.0       # show seconds before the answer that a random quit may fall at the prompt
SHOW_SPAN = 37.5        # show seconds from the intro's start to well inside the information screen


def state_at(run, show_time):
    """The state the timeline is in at a show time, from its thresholds."""
    if show_time < HANDOVER:
        return 2
    beats = (show_time - run.clock.main_offset()) * BPM / 60
    for state, until in sorted(STATE_ENDS.items()):
        if beats < until:
            return state
    return 7 if show_time - run.clock.main_offset() < main_length(run) else 8


def main_length(run):
    return cap.Capture(run.world.references["music"]).frames() / cap.RATE


def state_end(run, state):
    """Show time at which a state ends (infinity for the last)."""
    if state == 2:
        return HANDOVER
    ends = {state: beats * 60 / BPM for state, beats in STATE_ENDS.items()}
    ends[7] = main_length(run)
    return run.clock.main_offset() + ends[state] if state in ends else float("inf")


def escape_in_states(world, rows):
    """Escape goes down while the program stands held at the frame of the state's moment: it
    reads the key in its next frame, in the state of the screenshot, however late the harness
    comes on a busy machine, since the program's clocks stand while it is held. The screenshot
    is compared once the program has ended."""
    for state, key, moment, speed in rows:
        run = world.start("state-%d" % state, speed=speed)
        _, canvas, _ = answer(world, run, key)
        run.start_sound_clock()
        at = run.hold_at(run.show_time((moment.clock, moment.at)))
        if at is None:
            world.expect(False, "state-%d: the show stopped before '%s'" % (state, moment.name))
            continue
        shot = world.grab(run, moment.name)
        down = time.monotonic()
        world.xserver.key_down("Escape")
        run.go_on()
        status, latency = quit_with_escape(world, run, held_since=down)
        # Checked once the program has ended, so that the key is not held longer meanwhile.
        latest = run.show_time((moment.clock, moment.until))
        if world.expect(at <= latest, "state-%d: the show was held at %.2f s for '%s', after it "
                        "ends at %.2f s; not compared" % (state, at, moment.name, latest)):
            world.compare_later(shot, canvas, moment.picture)
        world.expect(state_at(run, at) == state, "state-%d: Escape fell in state %d" % (state, state_at(run, at)))
        room = (state_end(run, state) - at) / speed
        world.note("state %d (%s, x%d): Escape at %.2f s of the show, %.2f real s before the state ends; "
                   "exit status %s after %.2f s"
                   % (state, "fullscreen" if key == "y" else "windowed", speed, at, room, status, latency))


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
