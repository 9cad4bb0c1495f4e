#!/usr/bin/python3
"""Builds the show's pixel font from its glyph bitmaps.

Usage: /usr/bin/python3 tools/font/build_font.py [--verbose] tools/font/glyphs.txt assets/font.ttf

The source draws every glyph as a cell of '#' and '.' (see the head of glyphs.txt). Each cell's
lit pixels are merged into closed outlines and written as a monospaced TrueType font. A malformed
source is reported as FILE:LINE: PROBLEM on standard error, the exit status is 1, and no output
file is left behind.
"""
import os
import sys
import tempfile

from fontTools import agl
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.O_S_2f_2 import Panose

# The cell every glyph is drawn in, and how its pixels map onto font units.
CELL_COLUMNS = 8
CELL_ROWS = 12
ROWS_ABOVE_BASELINE = 10       # rows 1-10 stand on the baseline, rows 11-12 hang below it
UNITS_PER_EM = 900
PIXEL_WIDTH = 75               # font units: 8 columns fill the advance
PIXEL_HEIGHT = 90              # font units: a tenth of the em, so rows are whole screen
                               # pixels at the show's character sizes 20, 30 and 40
FINE = 2                       # a fine cell splits every pixel into 2 x 2 half pixels
ADVANCE = CELL_COLUMNS * PIXEL_WIDTH  # 600, two thirds of the em, for every glyph
ASCENDER = 910                 # line box above the baseline
DESCENDER = -199               # line box below the baseline
UNDERLINE_TOP = -PIXEL_HEIGHT  # the lower descender row, one pixel high
UNDERLINE_THICKNESS = PIXEL_HEIGHT
CAP_HEIGHT = 7 * PIXEL_HEIGHT
X_HEIGHT = 5 * PIXEL_HEIGHT
# 2021-08-14 00:00:00 UTC in seconds since 1904-01-01, so every build writes the same bytes.
TIMESTAMP = 3711744000
FAMILY = "Quorel Pixel"
AUTHORS = "Tesselmop, Brassfig, Ulvo"
COPYRIGHT = f"Copyright (c) 2026 {AUTHORS}. Drawn pixel by pixel for the Quorel invitation."
# The licence's own notice for a font's name table; no Reserved Font Name is declared.
LICENCE_NOTICE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
                  "This license is available with a FAQ at: https://openfontlicense.org")
LICENCE_URL = "https://openfontlicense.org"

# Every character the font must cover; nothing else may be defined.
REQUIRED = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + [0x2122]


class SourceError(Exception):
    def __init__(self, path, line, problem):
        super().__init__(f"{path}:{line}: {problem}")


def describe(codePoint):
    shown = chr(codePoint) if chr(codePoint).isprintable() and codePoint != 0x20 else ""
    return f"U+{codePoint:04X}" + (f" ({shown})" if shown and not shown.isspace() else "")


class Block:
    """One block of the source while it is read: its header and the pixel rows so far."""

    def __init__(self, kind, key, line, side=None, scale=1):
        self.kind = kind        # "glyph", "part", "mark" or "composed"
        self.key = key          # code point, ".notdef", or the part's or mark's name
        self.line = line        # line of the header
        self.side = side        # a mark's place: "above" or "below"
        self.scale = scale      # FINE for a glyph drawn in half pixels
        self.rows = []


class Source:
    """The parsed glyph source: cells by code point, helper parts and marks by name."""

    def __init__(self, path):
        self.path = path
        self.cells = {}          # code point or ".notdef" -> list of row strings
        self.fine = set()        # code points drawn in half pixels
        self.lines = {}          # code point or ".notdef" -> line of its header
        self.parts = {}          # name -> rows
        self.marks = {}          # name -> ("above"|"below", rows)
        self.compositions = []   # (line, code point, base, [mark names])
        with open(path, encoding="utf-8") as file:
            self.text = file.read().splitlines()
        self.parse()

    def fail(self, line, problem):
        raise SourceError(self.path, line, problem)

    def parse(self):
        block = None
        for number, raw in enumerate(self.text, start=1):
            line = raw.rstrip()
            if not line or line == "#" or line.startswith("# "):
                continue
            if line.startswith(("glyph ", "part ", "mark ")):
                self.close(block)
                block = self.header(number, line)
                continue
            if block is None:
                self.fail(number, "pixel row before any glyph header")
            if any(c not in "#." for c in line):
                self.fail(number, "row holds characters other than '#' and '.'")
            if block.kind == "composed":
                self.fail(number, "a composed glyph takes no pixel rows")
            width = CELL_COLUMNS * block.scale
            if len(line) != width:
                self.fail(number, f"row has {len(line)} columns, a cell is {width} wide")
            if block.kind != "mark" and len(block.rows) == CELL_ROWS * block.scale:
                self.fail(number, f"more than {CELL_ROWS * block.scale} rows in this cell")
            block.rows.append(line)
        self.close(block)
        self.checkCoverage()

    def header(self, number, line):
        words = line.split()
        kind = words[0]
        if kind == "mark":
            if len(words) != 3 or words[2] not in ("above", "below"):
                self.fail(number, "a mark header reads: mark NAME above|below")
            if words[1] in self.marks:
                self.fail(number, f"mark {words[1]} is defined twice")
            return Block("mark", words[1], number, side=words[2])
        if kind == "part":
            if len(words) != 2:
                self.fail(number, "a part header reads: part NAME")
            if words[1] in self.parts:
                self.fail(number, f"part {words[1]} is defined twice")
            return Block("part", words[1], number)
        key = self.glyphKey(number, words[1] if len(words) > 1 else "")
        if key in self.lines:
            self.fail(number, f"{describe(key) if key != '.notdef' else key} is defined twice "
                              f"(first on line {self.lines[key]})")
        self.lines[key] = number
        if len(words) == 2:
            return Block("glyph", key, number)
        if len(words) == 3 and words[2] == "fine":
            return Block("glyph", key, number, scale=FINE)
        if len(words) >= 5 and words[2] == "=" and all(w == "+" for w in words[4::2]) \
                and len(words) % 2 == 0:
            self.compositions.append((number, key, words[3], words[5::2]))
            return Block("composed", key, number)
        self.fail(number, "a glyph header reads: glyph U+XXXX [fine], or glyph U+XXXX = BASE + MARK ...")

    def glyphKey(self, number, word):
        if word == ".notdef":
            return word
        if not word.startswith("U+"):
            self.fail(number, f"'{word}' is not a code point of the form U+XXXX")
        try:
            codePoint = int(word[2:], 16)
        except ValueError:
            self.fail(number, f"'{word}' is not a code point of the form U+XXXX")
        if codePoint not in REQUIRED:
            self.fail(number, f"{word} is not one of the characters this font covers")
        return codePoint

    def close(self, block):
        if block is None or block.kind == "composed":
            return
        if block.kind == "mark":
            if not block.rows:
                self.fail(block.line, f"mark {block.key} has no rows")
            self.marks[block.key] = (block.side, block.rows)
            return
        if len(block.rows) != CELL_ROWS * block.scale:
            self.fail(block.line, f"this cell has {len(block.rows)} rows, a cell has "
                                  f"{CELL_ROWS * block.scale}")
        (self.parts if block.kind == "part" else self.cells)[block.key] = block.rows
        if block.scale == FINE:
            self.fine.add(block.key)

    def checkCoverage(self):
        end = len(self.text)
        for number, key, base, marks in self.compositions:
            self.cells[key] = self.compose(number, base, marks)
        if ".notdef" not in self.cells:
            self.fail(end, "no glyph .notdef")
        missing = [c for c in REQUIRED if c not in self.cells]
        if missing:
            listed = ", ".join(describe(c) for c in missing[:8])
            more = f" and {len(missing) - 8} more" if len(missing) > 8 else ""
            self.fail(end, f"missing glyphs for {listed}{more}")

    def compose(self, number, base, marks):
        if base in self.parts:
            rows = list(self.parts[base])
        else:
            key = self.glyphKey(number, base)
            if key not in self.cells:
                self.fail(number, f"base {base} is neither a drawn glyph nor a part")
            if key in self.fine:
                self.fail(number, f"base {base} is drawn fine; marks go on whole-pixel cells")
            rows = list(self.cells[key])
        for name in marks:
            if name not in self.marks:
                self.fail(number, f"unknown mark {name}")
            side, markRows = self.marks[name]
            lit = [r for r, row in enumerate(rows) if "#" in row]
            if not lit:
                self.fail(number, f"base {base} has no pixels to place {name} against")
            # Above: one empty row between the mark and the top of the base. Below: touching.
            first = lit[0] - 1 - len(markRows) if side == "above" else lit[-1] + 1
            if first < 0 or first + len(markRows) > CELL_ROWS:
                self.fail(number, f"mark {name} does not fit in the cell over {base}")
            for offset, markRow in enumerate(markRows):
                target = rows[first + offset]
                rows[first + offset] = "".join("#" if "#" in (a, b) else "."
                                               for a, b in zip(target, markRow))
        return rows


def contours(rows, scale=1):
    """Merges a cell's lit pixels into closed outlines in font units.

    Each lit pixel contributes those of its four sides that face an unlit neighbour, walked
    clockwise (y up), so shared sides vanish, outer outlines run clockwise and holes
    counter-clockwise. Where two pixels meet only at a corner the walk turns right, keeping
    the two outlines apart. Points in the middle of a straight side are dropped.
    """
    lit = {(c, ROWS_ABOVE_BASELINE * scale - 1 - r)
           for r, row in enumerate(rows) for c, ch in enumerate(row) if ch == "#"}
    outgoing = {}
    for (x, y) in sorted(lit):
        sides = []
        if (x - 1, y) not in lit:
            sides.append(((x, y), (x, y + 1)))          # left side, upwards
        if (x, y + 1) not in lit:
            sides.append(((x, y + 1), (x + 1, y + 1)))  # top side, to the right
        if (x + 1, y) not in lit:
            sides.append(((x + 1, y + 1), (x + 1, y)))  # right side, downwards
        if (x, y - 1) not in lit:
            sides.append(((x + 1, y), (x, y)))          # bottom side, to the left
        for start, end in sides:
            outgoing.setdefault(start, []).append(end)
    loops = []
    while outgoing:
        start = min(outgoing)
        loop = [start]
        previous, point = None, start
        while True:
            ends = outgoing[point]
            if len(ends) == 1:
                end = ends.pop()
            else:
                end = rightTurn(previous, point, ends)
                ends.remove(end)
            if not ends:
                del outgoing[point]
            previous, point = point, end
            if point == start:
                break
            loop.append(point)
        loops.append(dropStraightPoints(loop))
    # Half pixels 37.5 units wide land alternately on 37 and 38 units.
    return [[(x * PIXEL_WIDTH // scale, y * PIXEL_HEIGHT // scale) for x, y in loop] for loop in loops]


def rightTurn(previous, point, ends):
    dx, dy = point[0] - previous[0], point[1] - previous[1]
    right = (point[0] + dy, point[1] - dx)
    return right if right in ends else ends[0]


def dropStraightPoints(loop):
    kept = []
    for i, point in enumerate(loop):
        before, after = loop[i - 1], loop[(i + 1) % len(loop)]
        straight = (point[0] - before[0]) * (after[1] - point[1]) == \
                   (point[1] - before[1]) * (after[0] - point[0])
        if not straight:
            kept.append(point)
    return kept


def glyphName(key):
    if key == ".notdef":
        return key
    return agl.UV2AGL.get(key, f"uni{key:04X}")


def buildFont(source):
    keys = [".notdef"] + REQUIRED
    names = [glyphName(k) for k in keys]
    glyphs, metrics = {}, {}
    for key, name in zip(keys, names):
        pen = TTGlyphPen(None)
        scale = FINE if key in source.fine else 1
        for loop in contours(source.cells[key], scale):
            pen.moveTo(loop[0])
            for point in loop[1:]:
                pen.lineTo(point)
            pen.closePath()
        glyphs[name] = pen.glyph()
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({k: glyphName(k) for k in REQUIRED})
    builder.setupGlyf(glyphs)
    for name in names:
        glyph = glyphs[name]
        metrics[name] = (ADVANCE, glyph.xMin if glyph.numberOfContours else 0)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENDER, descent=DESCENDER, lineGap=0)
    builder.setupNameTable({
        "copyright": COPYRIGHT,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "QuorelPixel-Regular 1.000",
        "fullName": f"{FAMILY} Regular",
        "version": "Version 1.000",
        "psName": "QuorelPixel-Regular",
        "designer": AUTHORS,
        "licenseDescription": LICENCE_NOTICE,
        "licenseInfoURL": LICENCE_URL,
    })
    builder.setupOS2(
        version=4, xAvgCharWidth=ADVANCE, usWeightClass=400, usWidthClass=5, fsType=0,
        sTypoAscender=ASCENDER, sTypoDescender=DESCENDER, sTypoLineGap=0,
        usWinAscent=ASCENDER, usWinDescent=-DESCENDER,
        fsSelection=0x40 | 0x80,  # regular, and line metrics from the typo values
        sxHeight=X_HEIGHT, sCapHeight=CAP_HEIGHT, achVendID="QRL ",
        ulCodePageRange1=1,       # Latin 1
        panose=panose())
    builder.setupPost(isFixedPitch=1, underlinePosition=UNDERLINE_TOP,
                      underlineThickness=UNDERLINE_THICKNESS)
    builder.updateHead(created=TIMESTAMP, modified=TIMESTAMP, fontRevision=1.0,
                       lowestRecPPEM=9)
    return builder


def panose():
    value = Panose()
    for field in ("bSerifStyle", "bWeight", "bContrast", "bStrokeVariation", "bArmStyle",
                  "bLetterForm", "bMidline", "bXHeight"):
        setattr(value, field, 0)
    value.bFamilyType = 2      # text and display
    value.bProportion = 9      # monospaced
    return value


def write(builder, outputPath):
    """Writes next to the target and renames, so a failed build leaves no partial file."""
    folder = os.path.dirname(os.path.abspath(outputPath))
    handle, temporary = tempfile.mkstemp(prefix=".font-", suffix=".ttf", dir=folder)
    os.close(handle)
    try:
        builder.save(temporary)
        os.chmod(temporary, 0o644)
        os.replace(temporary, outputPath)
    except BaseException:
        os.remove(temporary)
        raise


def main(arguments):
    # --verbose, first: one line on what was written; without it only a failure prints.
    verbose = len(arguments) > 1 and arguments[1] == "--verbose"
    if verbose:
        arguments = arguments[:1] + arguments[2:]
    if len(arguments) != 3:
        print(f"usage: {arguments[0]} [--verbose] GLYPHS.txt OUTPUT.ttf", file=sys.stderr)
        return 2
    sourcePath, outputPath = arguments[1], arguments[2]
    sys.stderr.reconfigure(errors="backslashreplace")  # code points in messages, on any terminal
    try:
        source = Source(sourcePath)
    except SourceError as error:
        print(error, file=sys.stderr)
        return 1
    except OSError as error:
        print(f"{sourcePath}: {error.strerror}", file=sys.stderr)
        return 1
    write(buildFont(source), outputPath)
    count = len(REQUIRED) + 1
    if verbose:
        print(f"wrote {outputPath}: {count} glyphs, {os.path.getsize(outputPath)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
