"""Screenshots of the whole virtual screen and the checks made on them.

A check knows where the 800 x 600 canvas lies on the screen (the window's rectangle and the
viewport inside it) and compares a screenshot with a picture: boxes of the canvas that must hold
ink of a kind, and the rule that everything else in the window, letterbox bars included, is the
background colour.
"""
import os
import subprocess

import numpy as np

CANVAS = (800.0, 600.0)
BACKGROUND_TOLERANCE = 24     # per channel; anti-aliased edges further off count as ink
STRAY_PIXELS = 12             # ink pixels tolerated outside every allowed box


class Shot:
    """An RGB screenshot, 8 bits per channel."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        fields, at = [], 0
        while len(fields) < 4:          # P6, width, height, maximum value
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("%s is not an 8-bit binary PPM" % path)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:at + 1 + 3 * self.width * self.height]
        self.path = path
        self._planes = None

    @property
    def planes(self):
        """The picture as one plane per channel (red, green, blue; rows, columns): the checks
        compare whole planes, which numpy does fastest. Made on first use, after the grab."""
        if self._planes is None:
            pixels = np.frombuffer(self.pixels, dtype=np.uint8).reshape(self.height, self.width, 3)
            self._planes = np.ascontiguousarray(pixels.transpose(2, 0, 1))
        return self._planes

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def row(self, y, x0, x1):
        return self.pixels[3 * (y * self.width + x0):3 * (y * self.width + x1)]

    def save_png(self):
        png = os.path.splitext(self.path)[0] + ".png"
        subprocess.run(["convert", self.path, png], check=False)
        return png


def grab(xserver, path):
    xserver.run("import", "-window", "root", "-depth", "8", "ppm:" + path, timeout=20)
    return Shot(path)


def letterbox(width, height):
    """The viewport (left, top, width, height) that keeps the canvas's 4:3 shape in a window."""
    window_ratio = width / height
    view_ratio = CANVAS[0] / CANVAS[1]
    if view_ratio > window_ratio:
        h = window_ratio / view_ratio
        return (0.0, (1 - h) / 2, 1.0, h)
    w = view_ratio / window_ratio
    return ((1 - w) / 2, 0.0, w, 1.0)


STRETCHED = (0.0, 0.0, 1.0, 1.0)


class Canvas:
    """Where the canvas lies on the screen: a window rectangle and a viewport within it."""

    def __init__(self, rect, viewport):
        self.rect = rect                # (x, y, width, height) on the screen
        self.viewport = viewport

    def point(self, cx, cy):
        x, y, w, h = self.rect
        left, top, vw, vh = self.viewport
        return (x + (left + cx / CANVAS[0] * vw) * w, y + (top + cy / CANVAS[1] * vh) * h)

    def box(self, canvas_box, screen_size):
        """A canvas box (x0, y0, x1, y1) as whole screen pixels, cut to the window and screen."""
        x0, y0 = self.point(canvas_box[0], canvas_box[1])
        x1, y1 = self.point(canvas_box[2], canvas_box[3])
        wx, wy, ww, wh = self.rect
        return (max(int(x0), wx, 0), max(int(y0), wy, 0),
                min(int(x1 + 0.999), wx + ww, screen_size[0]), min(int(y1 + 0.999), wy + wh, screen_size[1]))


# Kinds of ink --------------------------------------------------------------------------------
# A kind of ink is a function of the channel planes (red, green, blue) of a box of the screen and
# the background that tells, pixel by pixel, whether the pixel is of that kind.

WHITE_LEAST = 180       # every channel at least this: white text (its anti-aliased rim excluded)
BRIGHT_LEAST = 180      # a coloured pixel has one channel at least this ...
DARK_MOST = 60          # ... and another at most this (the show's colours are fully saturated)


def _white(planes, background):
    red, green, blue = planes
    return (red >= WHITE_LEAST) & (green >= WHITE_LEAST) & (blue >= WHITE_LEAST)


def _colour(planes, background):
    red, green, blue = planes
    bright = (red >= BRIGHT_LEAST) | (green >= BRIGHT_LEAST) | (blue >= BRIGHT_LEAST)
    return bright & ((red <= DARK_MOST) | (green <= DARK_MOST) | (blue <= DARK_MOST))


def _off(planes, colour):
    """Pixels further than the background tolerance from colour in some channel."""
    off = np.zeros(planes.shape[1:], dtype=bool)
    for plane, value in zip(planes, colour):
        # Bounds past 0 or 255 are left out: compared with them an 8-bit plane would be widened.
        if value + BACKGROUND_TOLERANCE < 255:
            off |= plane > value + BACKGROUND_TOLERANCE
        if value - BACKGROUND_TOLERANCE > 0:
            off |= plane < value - BACKGROUND_TOLERANCE
    return off


def _near(colour):
    def near(planes, background):
        return ~_off(planes, colour)
    return near


KINDS = {"white": _white, "colour": _colour, "any": _off}


def kind_mask(kind):
    """The mask function of a kind of ink: "white", "colour", "any" (off the background), or an
    (r, g, b) tuple: pixels within the background tolerance of that colour."""
    return _near(kind) if isinstance(kind, tuple) else KINDS[kind]


class Ink:
    """A canvas box that must hold at least `least` pixels of a kind (see kind_mask)."""

    def __init__(self, box, kind, least=20, label=""):
        self.box, self.kind, self.least, self.label = box, kind, least, label


class Picture:
    """What the canvas shows at one moment: required ink, the boxes ink may occupy, the background.
    With `no_colour`, no pixel in those boxes may be coloured (a moment drawn in white only)."""

    def __init__(self, name, background, ink, allowed=(), no_colour=False):
        self.name, self.background, self.ink = name, background, list(ink)
        self.allowed = [i.box for i in self.ink] + list(allowed)
        self.no_colour = no_colour


def count(shot, box, kind, background=(0, 0, 0)):
    """Pixels of a kind of ink in a screen box."""
    x0, y0, x1, y1 = box
    if x1 <= x0 or y1 <= y0:
        return 0
    return int(np.count_nonzero(kind_mask(kind)(shot.planes[:, y0:y1, x0:x1], background)))


def stray_ink(shot, window_box, allowed_boxes, background):
    """Pixels of the window, outside every allowed box, that differ from the background."""
    x0, y0, x1, y1 = window_box
    if x1 <= x0 or y1 <= y0:
        return 0
    stray = _off(shot.planes[:, y0:y1, x0:x1], background)
    for bx0, by0, bx1, by1 in allowed_boxes:
        stray[max(by0 - y0, 0):max(by1 - y0, 0), max(bx0 - x0, 0):max(bx1 - x0, 0)] = False
    return int(np.count_nonzero(stray))


def check(shot, canvas, picture):
    """Problems found comparing the screenshot with the picture (an empty list when it matches)."""
    size = (shot.width, shot.height)
    problems = []
    wx, wy, ww, wh = canvas.rect
    window_box = (max(wx, 0), max(wy, 0), min(wx + ww, size[0]), min(wy + wh, size[1]))
    background = picture.background
    for ink in picture.ink:
        found = count(shot, canvas.box(ink.box, size), ink.kind, background)
        if found < ink.least:
            problems.append("%s: %d %s pixels in %s (canvas %s), expected at least %d"
                            % (picture.name, found, ink.kind, ink.label or "box",
                               tuple(round(v) for v in ink.box), ink.least))
    # The window's corners, in the bars or at the canvas's corners, hold the clear colour exactly.
    corners = [(x, y) for x in (window_box[0], window_box[2] - 1) for y in (window_box[1], window_box[3] - 1)]
    wrong = [(x, y, shot.pixel(x, y)) for x, y in corners if shot.pixel(x, y) != tuple(background)]
    if wrong:
        problems.append("%s: corners %s are not the background %s" % (picture.name, wrong, tuple(background)))
    allowed = [canvas.box(b, size) for b in picture.allowed]
    stray = stray_ink(shot, window_box, allowed, background)
    if stray > STRAY_PIXELS:
        problems.append("%s: %d pixels off the background %s outside the expected places"
                        % (picture.name, stray, background))
    if picture.no_colour:
        coloured = sum(count(shot, box, "colour") for box in allowed)
        if coloured:
            problems.append("%s: %d coloured pixels where all is white" % (picture.name, coloured))
    return problems
