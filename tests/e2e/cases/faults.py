"""A world that lets the show down: no audio device, no URL opener."""
import os
import time

from harness import pictures

from .common import QUIT_WITHIN, answer, expect_quiet, grab_moment, quit_with_escape

NO_DEVICE = "quorel-invitation: no audio device; the show plays silent"
# What the window library writes on every server without swap control, device or none.
WINDOW_LIBRARY_LINE = "Setting vertical sync not supported"
NO_OPENER = "xdg-open: not found"                    # the shell's report
SOUNDLESS_SPEED = 2
OPENERLESS_SPEED = 4

# Moments checked without sound: each leaves the screen clock's error (a grab, about 0.15 s of
# the show at this speed) well inside its state.
SOUNDLESS_MOMENTS = ["white title", "date", "greetings", "information"]


def stderr_text(run):
    run.stderr.flush()
    with open(run.stderr_path, errors="replace") as f:
        return f.read()


def no_audio_device(world):
    """OpenAL's defaults on a machine without sound: the timeline runs on its own clock with the
    same timing and ends on the information screen."""
    run = world.start("no-device", sound="none", speed=SOUNDLESS_SPEED)
    _, canvas, _ = answer(world, run, "n")
    run.start_screen_clock(lambda: canvas)
    for name in SOUNDLESS_MOMENTS:
        grab_moment(world, run, canvas, pictures.MOMENTS[name])
    world.expect(not os.path.exists(run.capture_path), "no-device: something wrote a capture")
    quit_with_escape(world, run, allowed=[NO_DEVICE])
    # The whole output, not only the program's own: the line once, and nothing from the sound
    # libraries at the start, in any frame, or at the end.
    lines = [line for line in stderr_text(run).splitlines() if line != WINDOW_LIBRARY_LINE]
    world.note("no-device: %d line(s) on the standard error stream" % len(lines))
    world.expect(lines == [NO_DEVICE], "no-device: wrote %s, expected only %r" % (lines[:6], NO_DEVICE))


def no_opener_windowed(world):
    """F in a window with no opener on the search path: the show goes on, in time."""
    run = world.start("no-opener-windowed", opener=False, speed=OPENERLESS_SPEED)
    window, canvas, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.clock.wait(run.show_time(("beats", 30.0)))
    run.press("f")
    time.sleep(0.5)
    world.expect(run.process.poll() is None, "no-opener-windowed: the program ended after F")
    world.expect(NO_OPENER in stderr_text(run), "no-opener-windowed: F did not run the command")
    for name in ("date", "raster bars", "information"):
        grab_moment(world, run, canvas, pictures.MOMENTS[name])
    quit_with_escape(world, run)


def no_opener_fullscreen(world):
    """F in fullscreen with no opener: the window closes and the program ends with status 0."""
    run = world.start("no-opener-fullscreen", opener=False, speed=OPENERLESS_SPEED)
    _, canvas, _ = answer(world, run, "y")
    run.start_sound_clock()
    grab_moment(world, run, canvas, pictures.MOMENTS["information"])
    down = time.monotonic()
    run.press("f")
    status = run.wait_exit(QUIT_WITHIN + 10)
    latency = (run.exited_at or time.monotonic()) - down
    world.note("no-opener-fullscreen: exit status %s, %.2f s after F" % (status, latency))
    world.expect(status == 0, "no-opener-fullscreen: exit status %s after F" % status)
    world.expect(latency <= QUIT_WITHIN, "no-opener-fullscreen: exited %.2f s after F" % latency)
    world.expect(NO_OPENER in stderr_text(run), "no-opener-fullscreen: F did not run the command")
    expect_quiet(world, run)


CASES = {
    "no-audio-device": no_audio_device,
    "no-opener-windowed": no_opener_windowed,
    "no-opener-fullscreen": no_opener_fullscreen,
}
