"""What the canvas shows at chosen moments of the show, well inside each state.

Each moment names its time in the show's own terms (seconds of the intro, beats of the main track,
or seconds of the main track) and the picture expected then: boxes in canvas units where ink of a
kind must be, and the background around it. Boxes are generous around the text: the tests check
placement and colour, not the glyphs' shapes.
"""
from .screen import Ink, Picture

BLACK = (0, 0, 0)
DARK_BLUE = (0, 8, 47)          # the clear colour from the greetings on


def text_box(x, y, size, chars, pitch=None):
    """Canvas box of a one-line text at (x, y), the top left of its line."""
    pitch = pitch if pitch is not None else size * 2.0 / 3.0
    return (x - 3, y - 0.15 * size, x + chars * pitch + 3, y + 1.35 * size)


PROMPT = Picture("prompt", BLACK, [
    Ink(text_box(250, 100, 40, 11), "white", 150, '"Fullscreen?"'),
    Ink(text_box(250, 100, 40, 1), "white", 30, 'its "F"'),
    Ink(text_box(250 + 10 * 40 * 2 / 3, 100, 40, 1), "white", 20, 'its "?"'),
    Ink(text_box(300, 300, 40, 7), "white", 100, '"y - yes"'),
    Ink(text_box(300, 350, 40, 6), "white", 100, '"n - no"'),
], no_colour=True)

WORD = Ink(text_box(100, 200, 30, 6, 20), "white", 150, '"Brint?"')
JA = Ink(text_box(630, 260, 30, 3, 20), "white", 40, '"Ja."')
NAME = text_box(100, 400, 30, 6, 20)
DATE = text_box(250, 400, 30, 23, 20)
HELLO_BAND = (0, 500 - 35 - 6, 800, 500 + 35 + 30)    # the wave of the hello line
BARS_BAND = (0, 50, 800, 360)                          # tops between 50 and 350, ten units high


def name_letter(index):
    """Canvas box of one letter of the event's name."""
    return text_box(100 + 20 * index, 400, 30, 1, 20)


def rising_answer(beats_low, beats_high):
    """The box "Ja?" passes through between two beats: it rises 30 units per beat from 260."""
    top, bottom = 260 - 30 * beats_high, 260 - 30 * beats_low
    return text_box(630, top, 30, 3, 20)[:3] + (text_box(630, bottom, 30, 3, 20)[3],)


INFORMATION = Picture("information", DARK_BLUE, [
    Ink(text_box(210, 100, 40, 15), "white", 250, '"YOU ARE INVITED"'),
    Ink((47, 194, 785, 496), "white", 1500, "the information text"),
    Ink(text_box(230, 580, 14, 39), "white", 60, "the credit line"),
], no_colour=True)


class Moment:
    def __init__(self, name, clock, at, until, picture):
        self.name = name
        self.clock = clock      # "intro" (seconds), "beats" or "main" (seconds of the main track)
        self.at = at            # when to take the screenshot
        self.until = until      # the last time the picture still holds, on the same clock
        self.picture = picture


# Each moment is due well inside its state and leaves the time a screenshot needs to start
# (about 0.1 s at most) before the picture changes.
TIMELINE = [
    Moment("question word", "intro", 1.3, 1.48, Picture("question word", BLACK, [WORD], no_colour=True)),
    Moment("answer", "intro", 2.4, 2.95, Picture("answer", BLACK, [WORD, JA], no_colour=True)),
    Moment("first refusal row", "beats", 2.5, 2.95, Picture("first refusal row", BLACK, [
        Ink(text_box(100, 300, 30, 3, 20), "white", 60, '"Nei" on row 300'),
        Ink(rising_answer(2.1, 3.0), "white", 40, 'the rising "Ja?"'),
    ], allowed=[text_box(100, 300, 30, 4, 20)], no_colour=True)),
    Moment("second refusal row", "beats", 7.0, 7.45, Picture("second refusal row", BLACK, [
        Ink(text_box(100, 320, 30, 4, 20), "white", 80, '"Nope" on row 320'),
        Ink(rising_answer(6.6, 7.5), "white", 40, 'the rising "Ja?"'),
    ], no_colour=True)),
    Moment("third refusal row", "beats", 11.0, 11.45, Picture("third refusal row", BLACK, [
        Ink(text_box(100, 340, 30, 3, 20), "white", 60, '"Nah" on row 340'),
    ], allowed=[text_box(100, 340, 30, 4, 20)], no_colour=True)),
    Moment("white title", "beats", 22.5, 23.9, Picture("white title", BLACK, [
        Ink(NAME, "white", 150, '"Quorel" in white'),
    ], no_colour=True)),
    Moment("fixed rainbow title", "beats", 26.0, 27.9, Picture("fixed rainbow title", BLACK, [
        Ink(NAME, "colour", 150, '"Quorel" in colours'),
        Ink(name_letter(0), (255, 0, 0), 30, '"Q" in hue 0'),
        Ink(name_letter(5), (0, 255, 220), 30, '"l" in hue 172'),
    ])),
    Moment("moving rainbow title", "beats", 30.0, 31.9, Picture("moving rainbow title", BLACK, [
        Ink(NAME, "colour", 150, '"Quorel" in colours'),
    ])),
    Moment("date", "beats", 45.5, 47.9, Picture("date", BLACK, [
        Ink(NAME, "colour", 150, "the name"),
        Ink(DATE, "colour", 400, "the whole date"),
    ])),
    Moment("hello crawl", "beats", 50.0, 51.4, Picture("hello crawl", BLACK, [
        Ink(NAME, "colour", 150, "the name"),
        Ink(DATE, "colour", 400, "the date"),
        Ink(HELLO_BAND, "colour", 300, "the hello line"),
    ])),
    Moment("raster bars", "beats", 52.5, 53.4, Picture("raster bars", BLACK, [
        Ink((0, 50, 6, 360), "colour", 40, "the bars at the canvas's left edge"),
        Ink((794, 50, 800, 360), "colour", 40, "the bars at the canvas's right edge"),
        Ink(NAME, "colour", 150, "the name"),
        Ink(DATE, "colour", 400, "the date"),
    ], allowed=[BARS_BAND, HELLO_BAND])),
    Moment("greetings", "main", 32.2, 32.9, Picture("greetings", DARK_BLUE, [
        Ink(text_box(250, 100, 40, 9), "white", 150, '"GREETINGS"'),
        Ink((47, 194, 800, 460), "white", 1500, "the ten lines of greetings"),
    ], no_colour=True)),
    Moment("information", "main", 35.0, float("inf"), INFORMATION),
]

MOMENTS = {m.name: m for m in TIMELINE}
