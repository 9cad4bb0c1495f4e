"""Resizing the show's window: the canvas is letterboxed again on every resize, tiny sizes
included; a prompt window the viewer resized is kept as it is and stretched until the first resize
of the show."""
import time

from harness import pictures, screen, xserver

from .common import answer, expect_not_stretched, grab_moment, quit_with_escape

SPEED = 2
TINY_SIZES = [(1, 1), (1, 600), (800, 1)]
TINY_HOLD = 0.3         # real seconds at each tiny size
HUGE_SIDE = 32767       # the largest window X allows
# The GL takes the window's size once a frame, a moment a single resize seldom hits: 1,000 resizes
# 1 to 4 ms apart, about 2.7 s in all, land at every point of the show's frames.
HUGE_PAUSES = [0.001 * (1 + i % 4) for i in range(1000)]
HUGE_HOLD = 1.5         # real seconds for the show to draw a few frames after the last resize


def resize_to(world, window, width, height):
    world.xserver.move(window, 0, 0)
    world.xserver.resize(window, width, height)
    time.sleep(0.15)
    rect = world.xserver.geometry(window)
    world.expect(rect == (0, 0, width, height), "the window is at %s, not resized to %dx%d" % (rect, width, height))
    return screen.Canvas((0, 0, width, height), screen.letterbox(width, height))


def resize_during_show(world):
    """1280 x 720 gives bars at left and right (the raster bars end 160 pixels from each side),
    600 x 800 bars above and below; 800 x 600 fills the window again."""
    run = world.start("resize", speed=SPEED)
    window, _, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.clock.wait(0.6)
    wide = resize_to(world, window, 1280, 720)
    for name in ("answer", "raster bars"):
        grab_moment(world, run, wide, pictures.MOMENTS[name])
        expect_not_stretched(world, run, wide, name)
    # The bars take the dark blue of the greetings too.
    grab_moment(world, run, wide, pictures.MOMENTS["greetings"])
    run.go_on()
    for width, height in TINY_SIZES:
        world.xserver.resize(window, width, height)
        time.sleep(TINY_HOLD)
        world.expect(run.process.poll() is None, "resize: the program ended at %dx%d" % (width, height))
    tall = resize_to(world, window, 600, 800)
    grab_moment(world, run, tall, pictures.MOMENTS["information"])
    expect_not_stretched(world, run, tall, "information")
    run.go_on()
    whole = resize_to(world, window, 800, 600)
    time.sleep(0.2)
    world.compare_later(world.grab(run, "information at 800x600", freeze=True), whole, pictures.INFORMATION)
    quit_with_escape(world, run)


def kept_prompt_size(world):
    """A prompt resized to 1000 x 600 and answered with N: the show keeps that window and draws
    stretched over it until its first resize, which letterboxes."""
    run = world.start("kept-size", speed=SPEED)
    prompt = run.window(fullscreen=False)
    world.xserver.move(prompt, 0, 0)
    world.xserver.resize(prompt, 1000, 600)
    time.sleep(0.3)
    window, canvas, _ = answer(world, run, "n")
    world.expect(window == prompt and canvas.rect == (0, 0, 1000, 600),
                 "kept-size: the show's window is %s at %s, not the resized prompt's" % (window, canvas.rect))
    run.start_sound_clock()
    grab_moment(world, run, canvas, pictures.MOMENTS["answer"])
    letterboxed = screen.Canvas(canvas.rect, screen.letterbox(1000, 600))
    shot, _, picture = world.shots[-1]
    world.expect(screen.check(shot, letterboxed, picture),
                 "kept-size: the kept window is letterboxed before any resize of the show")
    run.go_on()
    wide = resize_to(world, window, 1280, 720)
    grab_moment(world, run, wide, pictures.MOMENTS["second refusal row"])
    expect_not_stretched(world, run, wide, "second refusal row")
    quit_with_escape(world, run)


def huge_resize(world):
    """Another client resizes the show's window to X's limit of 32767 pixels a side, which software
    OpenGL cannot draw, again and again: the show shrinks it to the screen's size each time and
    plays on."""
    run = world.start("huge-resize", speed=SPEED)
    window, _, _ = answer(world, run, "n")
    run.start_sound_clock()
    run.clock.wait(0.6)
    world.xserver.resize_again_and_again(window, HUGE_SIDE, HUGE_SIDE, HUGE_PAUSES)
    time.sleep(HUGE_HOLD)
    world.require(run.process.poll() is None,
                  "huge-resize: the program ended (status %s) at %dx%d" % (run.process.poll(), HUGE_SIDE, HUGE_SIDE))
    _, _, width, height = world.xserver.geometry(window)
    world.expect((width, height) == xserver.SCREEN,
                 "huge-resize: the window is %dx%d, not shrunk to the screen's %dx%d" % ((width, height) + xserver.SCREEN))
    quit_with_escape(world, run)


CASES = {
    "resize-huge": huge_resize,
    "resize-during-show": resize_during_show,
    "resize-kept-prompt": kept_prompt_size,
}
