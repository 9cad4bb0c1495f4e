"""The show keeps its place when its sound device goes away or its frame loop stalls longer than
the rest of the main track: it reaches the information screen and quits with status 0."""
import os
import signal
import time

from harness import pictures

from .common import answer, grab_moment, quit_with_escape
from .faults import stderr_text

DEVICE_LOST = "Received context failure"     # OpenAL Soft's report of the daemon gone
LOST_AT = 8.0                   # show seconds: the main track's fourth second, "N" and "Ja." on screen
LOST_SPEED = 2                  # the program's clocks after the loss, once the stand-in times the show
STALL_SPEED = 4
STALL_AT_BEATS = 30.0           # inside the event's title, about 15 s of show before the track ends
STALL = 20.0                    # show seconds the frame loop stands still: more than the rest
CATCH_UP = 1.0                  # real seconds for the timeline to reach the information screen


def device_lost(world):
    """The PulseAudio daemon killed while the main track plays: the show goes on on its own clock
    from where the track was, in time, to the information screen."""
    world.start_pulse()
    run = world.start("device-lost", sound="pulse", speed=LOST_SPEED)
    _, canvas, _ = answer(world, run, "n")
    clock = run.start_screen_clock(lambda: canvas)
    clock.change_speed(1)           # the daemon plays at real speed, whatever the program's clocks
    clock.wait(LOST_AT)
    world.pulse.kill()
    clock.change_speed(LOST_SPEED)
    for name in ("date", "greetings", "information"):
        grab_moment(world, run, canvas, pictures.MOMENTS[name], freeze=True)
    world.expect(DEVICE_LOST in stderr_text(run), "device-lost: OpenAL never noticed the daemon go")
    quit_with_escape(world, run)


def info_after_catch_up(world, run, canvas, label):
    """The information screen a moment after the stall, however far the show had got."""
    time.sleep(CATCH_UP)
    world.expect(run.process.poll() is None, "%s: the program ended during the stall" % run.name)
    world.compare_now(world.grab(run, "information after " + label), canvas, pictures.INFORMATION)


def long_stop(world):
    """The program stopped (SIGSTOP) in the title for longer than the rest of the main track: the
    mixer catches up on its own when it goes on, and the timeline moves on to the last screen."""
    run = world.start("long-stop", speed=STALL_SPEED)
    _, canvas, _ = answer(world, run, "n")
    run.start_sound_clock()
    grab_moment(world, run, canvas, pictures.MOMENTS["moving rainbow title"], freeze=True, now=True)
    os.kill(run.process.pid, signal.SIGSTOP)
    time.sleep(STALL / STALL_SPEED)
    os.kill(run.process.pid, signal.SIGCONT)
    info_after_catch_up(world, run, canvas, "the stop")
    quit_with_escape(world, run)


def blocking_opener(world):
    """F in a window with an opener that blocks (a browser's launcher that waits for the browser)
    for longer than the rest of the main track: the show goes on to the last screen after it."""
    run = world.start("blocking-opener", speed=STALL_SPEED, opener_blocks=STALL / STALL_SPEED)
    _, canvas, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.clock.wait(run.show_time(("beats", STALL_AT_BEATS)))
    run.press("f")
    time.sleep(STALL / STALL_SPEED)
    world.expect(len(run.opener_calls()) == 1, "blocking-opener: opener calls %s" % run.opener_calls())
    info_after_catch_up(world, run, canvas, "the opener")
    quit_with_escape(world, run)


CASES = {
    "device-lost": device_lost,
    "long-stop": long_stop,
    "blocking-opener": blocking_opener,
}
