"""The whole show in real time, windowed and fullscreen: every state by screenshot, the sound
it plays, and the F key on the information screen at the end."""
import time

from harness import pictures, sound
from harness.show import WEB_PAGE

from .common import answer, expect_not_stretched, expect_quiet, grab_moment, quit_with_escape

OPENER_WAIT = 5.0       # real seconds for the opener to have run


def whole_show(world, key):
    mode = "fullscreen" if key == "y" else "windowed"
    run = world.start(mode)
    window, canvas, fullscreen = answer(world, run, key)
    run.start_sound_clock()
    # Each screenshot freezes the program for the moment it takes, so it shows the frame of
    # its moment however busy the machine; the sound, mixed by the frozen program's own
    # thread, goes on without a gap.
    for moment in pictures.TIMELINE:
        if grab_moment(world, run, canvas, moment, freeze=True) and fullscreen and moment.name == "information":
            expect_not_stretched(world, run, canvas, moment.name)

    # F on the information screen: the opener runs once with the web page.
    run.press("f")
    if fullscreen:
        status = run.wait_exit(OPENER_WAIT)
        world.expect(status == 0, "%s: exit status %s after F" % (run.name, status))
        calls = run.opener_calls()
        world.expect(calls == [("0", WEB_PAGE)],
                     "%s: opener calls %s, expected one with %s after the window closed" % (run.name, calls, WEB_PAGE))
        expect_quiet(world, run)
    else:
        deadline = time.monotonic() + OPENER_WAIT
        while not run.opener_calls() and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.5)
        calls = run.opener_calls()
        world.expect(calls == [("1", WEB_PAGE)],
                     "%s: opener calls %s, expected one with %s and the window still shown" % (run.name, calls, WEB_PAGE))
        world.expect(run.process.poll() is None, "%s: the program ended after F in a window" % run.name)
        # The show goes on in the same window.
        world.expect(window in world.xserver.find_windows("QUOREL 2021 INVITATION"),
                     "%s: the window is gone after F" % run.name)
        world.compare_later(world.grab(run, "information after F"), canvas, pictures.INFORMATION)
        quit_with_escape(world, run)
    sound.analyse(world, run)


def timeline_windowed(world):
    whole_show(world, "n")


def timeline_fullscreen(world):
    whole_show(world, "y")


CASES = {
    "timeline-windowed": timeline_windowed,
    "timeline-fullscreen": timeline_fullscreen,
}
