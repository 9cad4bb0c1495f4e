"""The show keeps its place when its sound device goes away or its frame loop stalls longer than
the rest of the main track: it reaches the information screen and quits with status 0."""
import os
import signal
import time

from harness import pictures, screen

from .common import answer, grab_moment, quit_with_escape
from .faults import stderr_text

# OpenAL Soft's report of the daemon gone: the context's failure (1.19), or the stream's, which
# 1.24 sees first.
DEVICE_LOST = ("Received context failure", "Received stream failure")
LOST_AT = 8.0                   # show seconds: the main track's fourth second, "N" and "Ja." on screen
LOST_IN_INTRO_AT = 2.0          # show seconds: "Brint?" and "Ja." on screen, the intro at its groove
LOST_SPEED = 2                  # the program's clocks after the loss, once the stand-in times the show
STALL_SPEED = 4
STALL_AT_BEATS = 30.0           # inside the event's title, about 15 s of show before the track ends
STALL = 20.0                    # show seconds the frame loop stands still: more than the rest
CATCH_UP = 1.0                  # real seconds for the timeline to reach the information screen
# After a SIGSTOP, OpenAL's wave writer mixes the time it missed in a burst, faster than real time.
# A frame that reads the track during that burst sees a fresh offset and rightly follows the device
# from there, so the information screen comes once the device has played the rest of the track.
# Mostly that is about a second; on a busy machine it was once 8.5 real seconds.
BURST_ALLOWANCE = 20.0
POLL = 0.25                     # real seconds between looks at the screen while waiting


def device_lost(world, name, lost_at, moments):
    """The PulseAudio daemon killed while a track plays: the show goes on on its own clock from
    where the track was, in time, to the information screen."""
    world.start_pulse()
    run = world.start(name, sound="pulse", speed=LOST_SPEED)
    _, canvas, _ = answer(world, run, "n")
    clock = run.start_screen_clock(lambda: canvas)
    clock.change_speed(1)           # the daemon plays at real speed, whatever the program's clocks
    clock.wait(lost_at)
    world.pulse.kill()
    clock.change_speed(LOST_SPEED)
    for moment in moments:
        grab_moment(world, run, canvas, pictures.MOMENTS[moment])
    world.expect(any(report in stderr_text(run) for report in DEVICE_LOST),
                 "%s: OpenAL never noticed the daemon go" % name)
    quit_with_escape(world, run)


def device_lost_in_main_track(world):
    device_lost(world, "device-lost", LOST_AT, ("date", "greetings", "information"))


def device_lost_in_intro(world):
    """Lost while the question is typed: the intro runs on on the clock, and the main track,
    started on a device that is gone, is timed by the clock from its first moment."""
    device_lost(world, "device-lost-intro", LOST_IN_INTRO_AT,
                ("answer", "first refusal row", "date", "information"))


def info_after_catch_up(world, run, canvas, label, within=CATCH_UP):
    """The information screen at the latest `within` real seconds after the stall, however far the
    show had got; never the state the stall froze."""
    resumed = time.monotonic()
    time.sleep(min(CATCH_UP, within))
    shot = world.grab(run, "information after " + label)
    while screen.check(shot, canvas, pictures.INFORMATION) and time.monotonic() < resumed + within:
        time.sleep(POLL)
        shot = world.grab(run, "information after " + label)
    world.note("%s: the screen looked %.2f real seconds after %s" % (run.name, time.monotonic() - resumed, label))
    world.expect(run.process.poll() is None, "%s: the program ended during the stall" % run.name)
    world.compare_now(shot, canvas, pictures.INFORMATION)


def long_stop(world):
    """The program stopped (SIGSTOP) in the title for longer than the rest of the main track: the
    mixer catches up on its own when it goes on, and the timeline moves on to the last screen."""
    run = world.start("long-stop", speed=STALL_SPEED)
    _, canvas, _ = answer(world, run, "n")
    run.start_sound_clock()
    grab_moment(world, run, canvas, pictures.MOMENTS["moving rainbow title"], now=True)
    with run.stopped():
        time.sleep(STALL / STALL_SPEED)
    info_after_catch_up(world, run, canvas, "the stop", within=BURST_ALLOWANCE)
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


FROZEN_AT = 1.0                 # real seconds after the answer is on screen: inside the intro
GONE_WITHIN = 2.0               # real seconds from Escape to the process's end, whatever the server does
# (the program gives its teardown 1.5 s of that; the rest is for reading the key)
HOLD_LONGEST = 5.0              # real seconds Escape is held at most, for a frame loop kept waiting


def frozen_sound_server(world):
    """The PulseAudio daemon stopped (SIGSTOP) mid-show and never answering again: the frame loop
    may wait on it, but once Escape has closed the window the process ends within GONE_WITHIN,
    with the status the show would have had."""
    pulse = world.start_pulse()
    run = world.start("frozen-sound-server", sound="pulse")
    _, canvas, _ = answer(world, run, "n")
    run.start_screen_clock(lambda: canvas)
    time.sleep(FROZEN_AT)
    os.kill(pulse.process.pid, signal.SIGSTOP)
    time.sleep(FROZEN_AT)
    down = time.monotonic()
    world.xserver.key_down("Escape")
    status = run.wait_exit(HOLD_LONGEST)
    world.xserver.key_up("Escape")
    if status is None:
        status = run.wait_exit(GONE_WITHIN)
    gone = (run.exited_at or time.monotonic()) - down
    world.note("frozen-sound-server: exit status %s, %.2f s after Escape" % (status, gone))
    world.expect(status == 0, "frozen-sound-server: exit status %s after Escape" % status)
    world.expect(gone <= GONE_WITHIN,
                 "frozen-sound-server: gone %.2f s after Escape, not within %.1f" % (gone, GONE_WITHIN))


CASES = {
    "frozen-sound-server": frozen_sound_server,
    "device-lost": device_lost_in_main_track,
    "device-lost-intro": device_lost_in_intro,
    "long-stop": long_stop,
    "blocking-opener": blocking_opener,
}
