"""The whole show in real time, windowed and fullscreen: every state by screenshot, the sound
it plays, and the F key on the information screen at the end."""
import time

from harness import pictures, sound
from harness.show import TITLE, WEB_PAGE

from .common import answer, expect_not_stretched, expect_quiet, grab_moment, quit_with_escape

OPENER_WAIT = 5.0       # real seconds for the opener to have run


def wait_for_opener(run, timeout):
    """The opener's calls once the first has come (or the timeout has passed), and a moment
    more, within which a second call would come."""
    deadline = time.monotonic() + timeout
    while not run.opener_calls() and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)
    return run.opener_calls()


def whole_show(world, key, start=None, answer_prompt=answer, web_page=WEB_PAGE, opener_wait=OPENER_WAIT):
    """The answer, every moment of the timeline by screenshot, the sound with the handover 4.0 s
    into the intro, and F on the information screen reaching the opener once. Another form of the
    program (the Windows one under Wine) passes its own start, answer and the address its opener
    receives."""
    mode = "fullscreen" if key == "y" else "windowed"
    run = start(world, mode) if start else world.start(mode)
    window, canvas, fullscreen = answer_prompt(world, run, key)
    run.start_sound_clock()
    # Each moment holds the program at its frame for as long as the screenshot takes, however
    # busy the machine; its clocks, the mixer's among them, stand with it, so the sound goes on
    # without a gap or a burst.
    for moment in pictures.TIMELINE:
        if grab_moment(world, run, canvas, moment) and fullscreen and moment.name == "information":
            expect_not_stretched(world, run, canvas, moment.name)

    # F on the information screen: the opener runs once with the web page.
    run.press("f")
    if fullscreen:
        status = run.wait_exit(opener_wait)
        world.expect(status == 0, "%s: exit status %s after F" % (run.name, status))
        calls = wait_for_opener(run, opener_wait)
        world.expect(calls == [("0", web_page)],
                     "%s: opener calls %s, expected one with %s after the window closed" % (run.name, calls, web_page))
        expect_quiet(world, run)
    else:
        calls = wait_for_opener(run, opener_wait)
        world.expect(calls == [("1", web_page)],
                     "%s: opener calls %s, expected one with %s and the window still shown" % (run.name, calls, web_page))
        world.expect(run.process.poll() is None, "%s: the program ended after F in a window" % run.name)
        # The show goes on in the same window.
        world.expect(window in world.xserver.find_windows(TITLE), "%s: the window is gone after F" % run.name)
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
